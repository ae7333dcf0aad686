#ifndef QKL_ACCOUNT_QKLSELECTUSERVIEWMODEL_H_
#define QKL_ACCOUNT_QKLSELECTUSERVIEWMODEL_H_

#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"

// The accounts bound to one mobile number, from which the user picks the one whose password is
// forgotten. Main thread only.
class QKLSelectUserViewModel : public qkl::ReactiveViewModel {
 public:
  const std::vector<std::string>& users() const { return users_; }
  void setUsers(std::vector<std::string> users) { users_ = std::move(users); }

 private:
  std::vector<std::string> users_{"user1", "user2", "user3"};
};

#endif  // QKL_ACCOUNT_QKLSELECTUSERVIEWMODEL_H_
