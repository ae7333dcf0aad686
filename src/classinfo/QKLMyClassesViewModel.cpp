/*
 * Splits the user's class names once, at construction, so a later change to the user is not seen
 * here; a null user gives an empty list.
 */
#include "classinfo/QKLMyClassesViewModel.h"

#include "classinfo/QKLClassInfoManager.h"

QKLMyClassesViewModel::QKLMyClassesViewModel(const std::shared_ptr<QKLUserInfo>& loginUser)
    : classArray_(splitClassNames(loginUser ? loginUser->classNames() : std::nullopt)) {}

std::optional<std::string> QKLMyClassesViewModel::classNameWithIndex(int64_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= classArray_.size()) return std::nullopt;
  return classArray_[static_cast<size_t>(index)];
}
