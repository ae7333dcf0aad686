/*
 * Keeps a teacher's ungraduated classes and the behaviour configuration, and answers the subject
 * rows of the class in classId_. The two fetches fill classList_ and behaviourConfigs_ once
 * subscribed to and send no value of their own, only completion or the error. chooseClass then
 * settles classId_, and the row methods look the configuration up by that id, so without a
 * configuration for it there are no rows.
 */
#include "reports/QKLBehaveCategoryViewModel.h"

#include "protocol/accounts/QKLClassInfoExtension.h"
#include "protocol/reports/ReportsTypes.h"

QKLBehaveCategoryViewModel::QKLBehaveCategoryViewModel(qkl::ReportServices services) : services_(std::move(services)) {}

// The reply handlers hold alive_ weakly and test its value, so a reply that comes after this point
// leaves the members alone.
QKLBehaveCategoryViewModel::~QKLBehaveCategoryViewModel() { *alive_ = false; }

qkl::Signal<bool> QKLBehaveCategoryViewModel::fetchClassList() {
  std::weak_ptr<bool> alive = alive_;
  auto source = services_.fetchClassList ? services_.fetchClassList()
                                         : qkl::Signal<std::shared_ptr<ClassList>>::just(std::make_shared<ClassList>());
  return qkl::Signal<bool>::create([this, alive, source](const qkl::Subscriber<bool>& subscriber) {
    return source.take(1).subscribe(
        [this, alive](const std::shared_ptr<ClassList>& list) {
          auto live = alive.lock();
          if (!live || !*live) return;
          // The old list goes before the null test, so a null reply leaves no classes rather than
          // stale ones.
          classList_.clear();
          if (!list) return;
          for (const auto& item : *list) {
            // Null entries must be dropped here, because chooseClass dereferences the items
            // without a test.
            if (item && !item->isGraduate()) classList_.push_back(item->copy());
          }
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

qkl::Signal<bool> QKLBehaveCategoryViewModel::fetchPerformanceConfig() {
  std::weak_ptr<bool> alive = alive_;
  // Without the service a null configuration is stored, which the row methods read as no rows.
  auto source = services_.fetchBehaviourConfig
                    ? services_.fetchBehaviourConfig()
                    : qkl::Signal<std::shared_ptr<qkl::ReportServices::BehaviourConfig>>::just(nullptr);
  return qkl::Signal<bool>::create([this, alive, source](const qkl::Subscriber<bool>& subscriber) {
    return source.take(1).subscribe(
        [this, alive](const std::shared_ptr<qkl::ReportServices::BehaviourConfig>& configs) {
          auto live = alive.lock();
          if (live && *live) behaviourConfigs_ = configs;
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

std::optional<std::string> QKLBehaveCategoryViewModel::chooseClass() {
  if (classList_.empty()) return std::nullopt;
  // A single class overrides the given id: with id 12 and only class 30, classId_ becomes 30. With
  // classes 30 and 31 the answer is none and classId_ stays 12.
  if (classId_ > 0 && classList_.size() >= 2) {
    for (const auto& item : classList_) {
      if (item->classId() == classId_) return item->className_();
    }
    return std::nullopt;
  }
  const auto& chosen = classList_.front();
  classId_ = chosen->classId();
  return chosen->className_();
}

std::shared_ptr<QKLPerformanceReportSubject> QKLBehaveCategoryViewModel::categoryAt(int row) const {
  if (!behaviourConfigs_ || row < 0) return nullptr;
  auto found = behaviourConfigs_->find(classId_);
  if (found == behaviourConfigs_->end() || !found->second || !found->second->subjectList()) return nullptr;
  const auto& list = *found->second->subjectList();
  return row < static_cast<int>(list.size()) ? list[static_cast<size_t>(row)] : nullptr;
}

int QKLBehaveCategoryViewModel::numberOfBehaveCategory() const {
  // Null subjects count too, so the row numbers match the positions categoryAt uses.
  if (!behaviourConfigs_) return 0;
  auto found = behaviourConfigs_->find(classId_);
  if (found == behaviourConfigs_->end() || !found->second || !found->second->subjectList()) return 0;
  return static_cast<int>(found->second->subjectList()->size());
}

std::optional<std::string> QKLBehaveCategoryViewModel::nameOfBehaveCategoryAtIndexPath(int row) const {
  auto category = categoryAt(row);
  return category ? category->subjectName() : std::nullopt;
}

int64_t QKLBehaveCategoryViewModel::subjectIdWithIndex(int row) const {
  auto category = categoryAt(row);
  return category ? category->compatibleSubjectId() : -1;
}
