#ifndef QKL_CLASSINFO_QKLCLASSPICKERVIEWMODEL_H_
#define QKL_CLASSINFO_QKLCLASSPICKERVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classinfo/QKLClassInfoManager.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Channel.h"

// The class picker's list: copies of the user's classes that have not graduated, with the
// picker's own check marks (the stored classes are never marked). Every change of the marks, and
// every isAllClassSelected(), sends whether all classes are checked on the channel's leading end.
// Main thread only.
class QKLClassPickerViewModel : public qkl::ReactiveViewModel {
 public:
  using ClassList = QKLClassInfoManager::ClassList;
  using ClassInfos = std::vector<std::shared_ptr<QKLClassInfo>>;

  // `classes` may be null: the list stays empty.
  explicit QKLClassPickerViewModel(QKLClassInfoManager* classes) : classes_(classes) {}

  // Takes fresh copies of the manager's classes (graduated ones left out) and completes without
  // a value; the manager's error passes through.
  qkl::Signal<bool> fetchClassList();

  size_t classCount() const { return classList_.size(); }
  std::optional<std::string> classNameWithIndexPath(int row) const;
  bool selectWithIndexPath(int row) const;
  void updateCheckedStatusIndexPath(int row);
  // Checks each class of `classes` by id, then tells whether all are checked; none does nothing.
  void selectClasses(const std::optional<ClassInfos>& classes);
  // Checks every listed class with that id; sends nothing.
  void selectClassWithId(int64_t classId);
  void cancelAllCheckedClasses();
  void selectAllClasses();
  ClassList getSelectedClasses() const;
  // True when no class is unchecked (so for an empty list); sent on the channel first.
  bool isAllClassSelected();
  // The "all" area's tap: clears every class when all are checked (and there is one), else checks
  // every class.
  void tapAll();

  const ClassList& classList() const { return classList_; }
  const qkl::Channel<std::optional<bool>>& classSelectedChangeChannel() const { return channel_; }

 private:
  const std::shared_ptr<QKLClassInfoExtension>* at(int row) const;

  QKLClassInfoManager* const classes_;
  ClassList classList_;
  const qkl::Channel<std::optional<bool>> channel_;
};

#endif  // QKL_CLASSINFO_QKLCLASSPICKERVIEWMODEL_H_
