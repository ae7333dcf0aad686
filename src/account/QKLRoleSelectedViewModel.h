#ifndef QKL_ACCOUNT_QKLROLESELECTEDVIEWMODEL_H_
#define QKL_ACCOUNT_QKLROLESELECTEDVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Signal.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/QKLUserProfileManager.h"
#include "viewmodel/ViewModel.h"

class QKLCookieStorage;
class QKLLoginManager;
class QKLThriftSession;

// The role-switch screen's model: the account's roles and the switch to one of them.
// Main thread only.
class QKLRoleSelectedViewModel : public ViewModel, public std::enable_shared_from_this<QKLRoleSelectedViewModel> {
 public:
  // What the model works with.
  struct Services {
    QKLThriftSession* session = nullptr;
    QKLLoginManager* login = nullptr;
    QKLCookieStorage* cookies = nullptr;
    QKLUserProfileManager* profile = nullptr;
    // Cancels every request in flight before the switch goes out.
    std::function<void()> cancelAllRequests;
  };

  // Code of a switch reply that names no role of the account.
  static constexpr int64_t kUnknownRoleCode = -3;
  static constexpr const char* kUnknownRoleText = "切换的角色不存在";

  explicit QKLRoleSelectedViewModel(Services services);

  // The profile's role list (never null).
  QKLUserProfileManager::UserList roleList() const;
  // The row of the login user's role; 0 when it is not in the list.
  int64_t selectedIndex() const;
  // "<nickName><tag>(<schoolName>)", the tag and the school only when not empty; none beyond the
  // list.
  std::optional<std::string> roleNameWithIndexPath(int64_t row) const;

  // Switches to the role of `row`: completes at once for the login user's own role (or a row
  // beyond the list); otherwise cancels the requests in flight, sends the switch and makes the
  // reply's role the login user. Sends no value. A reply that names no role of the list fails
  // with kUnknownRoleCode; on any failure the previous session and login user stay in place.
  // Delivered on the main thread.
  qkl::Signal<bool> switchUserWithIndexPath(int64_t row);

 private:
  Services services_;
};

#endif  // QKL_ACCOUNT_QKLROLESELECTEDVIEWMODEL_H_
