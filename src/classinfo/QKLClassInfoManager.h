#ifndef QKL_CLASSINFO_QKLCLASSINFOMANAGER_H_
#define QKL_CLASSINFO_QKLCLASSINFOMANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "storage/QKLUserProfileManager.h"

// The signed-in user's classes as the feature screens get them: the profile's stored list, and a
// fetch only while nothing is stored. Also the look-ups of a class and of a pupil by id in that
// list. Main thread only.
class QKLClassInfoManager {
 public:
  using ClassList = QKLUserProfileManager::ClassList;
  // The profile's class-list fetch: completes once the list is fetched and taken over.
  using Fetch = std::function<qkl::Signal<bool>()>;

  // REQUIRES: `profile` outlives the manager.
  QKLClassInfoManager(QKLUserProfileManager& profile, Fetch fetch) : profile_(profile), fetch_(std::move(fetch)) {}

  // The running client core's manager; nullptr when none is.
  static QKLClassInfoManager* sharedInstance();
  static void setSharedInstance(QKLClassInfoManager* manager);

  // Cold: each subscription takes the profile's list again. A stored list with classes is sent at
  // once; otherwise the list is fetched and the taken-over list (possibly empty) is sent, or the
  // fetch's error. Never completes: receivers take the first value. The records are the stored
  // ones: copy before marking them.
  qkl::Signal<std::shared_ptr<ClassList>> fetchClassList();
  // classList() <- the profile's list.
  void restoreCLassInfo();
  // Drops the profile's list so that the next fetchClassList() fetches (sign-out, role switch);
  // classList() keeps its value until then.
  void resetClassList();

  const std::shared_ptr<ClassList>& classList() const { return classList_; }
  void setClassList(std::shared_ptr<ClassList> list) { classList_ = std::move(list); }

  // The first class of the profile's list with `classId`, or none.
  std::shared_ptr<QKLClassInfoExtension> classInfoWithId(int64_t classId) const;
  // The first pupil with `studentId` in the pupil maps of the profile's classes, in order.
  std::shared_ptr<QKLStudent> studentWithId(int64_t studentId) const;
  // The pupil in the first class with `classId`; none when that class lacks it (later classes of
  // the same id are not searched) or no class has the id.
  std::shared_ptr<QKLStudent> studentWithId(int64_t studentId, int64_t classId) const;

 private:
  QKLUserProfileManager& profile_;
  const Fetch fetch_;
  std::shared_ptr<ClassList> classList_;
};

// The class names of a user's "classNames" text: split at "," and at " ", empty pieces dropped.
std::vector<std::string> splitClassNames(const std::optional<std::string>& classNames);

#endif  // QKL_CLASSINFO_QKLCLASSINFOMANAGER_H_
