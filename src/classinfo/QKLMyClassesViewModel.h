#ifndef QKL_CLASSINFO_QKLMYCLASSESVIEWMODEL_H_
#define QKL_CLASSINFO_QKLMYCLASSESVIEWMODEL_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "protocol/accounts/AccountsTypes.h"

// The names of the signed-in user's classes, from the user's "classNames".
// Main thread only.
class QKLMyClassesViewModel : public qkl::ReactiveViewModel {
 public:
  explicit QKLMyClassesViewModel(const std::shared_ptr<QKLUserInfo>& loginUser);

  const std::vector<std::string>& classArray() const { return classArray_; }
  size_t classCount() const { return classArray_.size(); }
  // None for an index outside the list.
  std::optional<std::string> classNameWithIndex(int64_t index) const;

 private:
  std::vector<std::string> classArray_;
};

#endif  // QKL_CLASSINFO_QKLMYCLASSESVIEWMODEL_H_
