/*
 * Fills classList_ with copies from the manager and keeps the check marks on those copies. Row
 * numbers go through at(), so one outside the list reads as no name or unchecked and changes
 * nothing. The public methods that change marks finish with isAllClassSelected(), which reports
 * the new state on the channel; selectClassWithId() and a fetch leave the channel silent.
 */
#include "classinfo/QKLClassPickerViewModel.h"

qkl::Signal<bool> QKLClassPickerViewModel::fetchClassList() {
  return qkl::Signal<bool>::create([this](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
    if (!classes_) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    // The manager never completes: the first list is the one.
    return classes_->fetchClassList().take(1).subscribe(
        [this](const std::shared_ptr<ClassList>& list) {
          // Copies from an earlier fetch go, together with the marks made on them, so a selection
          // has to be applied again after each fetch.
          classList_.clear();
          if (!list) return;
          for (const auto& info : *list) {
            if (!info) continue;
            auto copy = info->copy();
            if (!copy->isGraduate()) classList_.push_back(std::move(copy));
          }
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

// The result points into classList_ itself and is valid only until that list is next changed.
const std::shared_ptr<QKLClassInfoExtension>* QKLClassPickerViewModel::at(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= classList_.size()) return nullptr;
  return &classList_[static_cast<size_t>(row)];
}

std::optional<std::string> QKLClassPickerViewModel::classNameWithIndexPath(int row) const {
  const auto* info = at(row);
  return info ? (*info)->className_() : std::nullopt;
}

bool QKLClassPickerViewModel::selectWithIndexPath(int row) const {
  const auto* info = at(row);
  return info && (*info)->isChecked() != 0;
}

void QKLClassPickerViewModel::updateCheckedStatusIndexPath(int row) {
  const auto* info = at(row);
  if (!info) return;
  (*info)->setIsChecked((*info)->isChecked() != 0 ? 0 : 1);
  isAllClassSelected();
}

// Marks only classes that are already listed, so it has no effect before a fetch has completed.
// Ids that are not listed are passed over, and one report is sent after the whole batch.
void QKLClassPickerViewModel::selectClasses(const std::optional<ClassInfos>& classes) {
  if (!classes) return;
  for (const auto& info : *classes) {
    if (info) selectClassWithId(info->classId());
  }
  isAllClassSelected();
}

void QKLClassPickerViewModel::selectClassWithId(int64_t classId) {
  for (const auto& info : classList_) {
    if (info->classId() == classId) info->setIsChecked(1);
  }
}

void QKLClassPickerViewModel::cancelAllCheckedClasses() {
  for (const auto& info : classList_) info->setIsChecked(0);
  isAllClassSelected();
}

void QKLClassPickerViewModel::selectAllClasses() {
  for (const auto& info : classList_) info->setIsChecked(1);
  isAllClassSelected();
}

QKLClassPickerViewModel::ClassList QKLClassPickerViewModel::getSelectedClasses() const {
  ClassList selected;
  for (const auto& info : classList_) {
    if (info->isChecked() == 1) selected.push_back(info);
  }
  return selected;
}

bool QKLClassPickerViewModel::isAllClassSelected() {
  bool all = true;
  for (const auto& info : classList_) all = all && info->isChecked() != 0;
  channel_.leadingTerminal().sendNext(all);
  return all;
}

void QKLClassPickerViewModel::tapAll() {
  // This test itself sends on the channel, and the change that follows sends again: with one of
  // two classes checked, listeners get false and then true.
  if (isAllClassSelected()) {
    // An empty list also counts as all checked; without this test a tap on it would report a
    // second time for nothing.
    if (!getSelectedClasses().empty()) cancelAllCheckedClasses();
    return;
  }
  selectAllClasses();
}
