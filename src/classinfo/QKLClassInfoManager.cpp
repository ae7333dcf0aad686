/*
 * Serves the class list out of the profile and turns to the injected fetch only when the profile
 * holds no classes. The fetch hands its result over through the profile, not through the values it
 * sends, so both paths read the profile into classList_ and send that. The look-ups by id read the
 * profile directly and do not depend on classList_ having been restored.
 */
#include "classinfo/QKLClassInfoManager.h"

#include <atomic>

namespace {

// A bare pointer that nothing here deletes: it has to be replaced or reset to nullptr before the
// manager it names is destroyed.
std::atomic<QKLClassInfoManager*> sharedManager{nullptr};

}  // namespace

QKLClassInfoManager* QKLClassInfoManager::sharedInstance() { return sharedManager.load(); }

void QKLClassInfoManager::setSharedInstance(QKLClassInfoManager* manager) { sharedManager.store(manager); }

qkl::Signal<std::shared_ptr<QKLClassInfoManager::ClassList>> QKLClassInfoManager::fetchClassList() {
  using List = std::shared_ptr<ClassList>;
  return qkl::Signal<List>::create([this](const qkl::Subscriber<List>& subscriber) -> qkl::Disposable {
    restoreCLassInfo();
    if (classList_ && !classList_->empty()) {
      subscriber.sendNext(classList_);
      return qkl::Disposable();
    }
    if (!fetch_) {
      subscriber.sendNext(std::make_shared<ClassList>());
      return qkl::Disposable();
    }
    // Only the fetch's completion matters, since the list is in the profile by then. `this` is
    // captured bare, so the manager must outlive the subscription.
    return fetch_().subscribe([](const bool&) {}, [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
                              [this, subscriber] {
                                restoreCLassInfo();
                                // A null list is sent as an empty one, so receivers of this path
                                // get a list in either case.
                                subscriber.sendNext(classList_ ? classList_ : std::make_shared<ClassList>());
                              });
  });
}

void QKLClassInfoManager::restoreCLassInfo() { classList_ = profile_.classList(); }

// Only the profile is cleared here; the restore at the next subscription carries the null into
// classList_, which is what leads on to the fetch.
void QKLClassInfoManager::resetClassList() { profile_.setClassList(nullptr); }

std::shared_ptr<QKLClassInfoExtension> QKLClassInfoManager::classInfoWithId(int64_t classId) const {
  if (!profile_.classList()) return nullptr;
  for (const auto& info : *profile_.classList()) {
    if (info && info->classId() == classId) return info;
  }
  return nullptr;
}

std::shared_ptr<QKLStudent> QKLClassInfoManager::studentWithId(int64_t studentId) const {
  if (!profile_.classList()) return nullptr;
  for (const auto& info : *profile_.classList()) {
    if (!info || !info->studentDictionary()) continue;
    auto found = info->studentDictionary()->find(studentId);
    // A class without the pupil does not end the search; the first class that has the id does.
    if (found != info->studentDictionary()->end()) return found->second;
  }
  return nullptr;
}

std::shared_ptr<QKLStudent> QKLClassInfoManager::studentWithId(int64_t studentId, int64_t classId) const {
  std::shared_ptr<QKLClassInfoExtension> info = classInfoWithId(classId);
  if (!info || !info->studentDictionary()) return nullptr;
  auto found = info->studentDictionary()->find(studentId);
  return found == info->studentDictionary()->end() ? nullptr : found->second;
}

std::vector<std::string> splitClassNames(const std::optional<std::string>& classNames) {
  std::vector<std::string> names;
  if (!classNames) return names;
  std::string piece;
  for (char c : *classNames) {
    if (c == ',' || c == ' ') {
      // A moved-from string has an unspecified value, hence the clear() before the next piece. For
      // "A, B" the comma pushes "A", the space finds an empty piece and pushes nothing, and "B" is
      // pushed after the loop.
      if (!piece.empty()) names.push_back(std::move(piece));
      piece.clear();
    } else {
      piece.push_back(c);
    }
  }
  if (!piece.empty()) names.push_back(std::move(piece));
  return names;
}
