#ifndef QKL_ACCOUNT_QKLROLESWITCHMANAGER_H_
#define QKL_ACCOUNT_QKLROLESWITCHMANAGER_H_

#include <functional>
#include <optional>

#include "foundation/Channel.h"

class QKLLoginManager;
class QKLStorageManager;
class QKLUserProfileManager;

// Announces role switches. After a switch, restUserData() reopens the per-user data of the new
// login user and sends YES on the leading end of roleSwitchChannel; every holder of per-user
// state listens on the following end and reloads.
//
// A listener first sends none on the leading end, so that a switch made before it existed is not
// replayed to it, then subscribes to the following end and ignores none:
//
//   manager.roleSwitchChannel().leadingTerminal().sendNext(std::nullopt);
//   manager.roleSwitchChannel().followingTerminal().signal().subscribeNext(...);
//
// restUserData() runs on the main thread; the channel is thread-safe.
class QKLRoleSwitchManager {
 public:
  // REQUIRES: the collaborators outlive the manager.
  QKLRoleSwitchManager(QKLStorageManager& storage, QKLUserProfileManager& profile, QKLLoginManager& login);

  QKLRoleSwitchManager(const QKLRoleSwitchManager&) = delete;
  QKLRoleSwitchManager& operator=(const QKLRoleSwitchManager&) = delete;

  // The running client core's manager. REQUIRES: a core is running.
  static QKLRoleSwitchManager& sharedManager();

  const qkl::Channel<std::optional<bool>>& roleSwitchChannel() const { return roleSwitchChannel_; }

  // The running manager's reset after a switch: drops the previous role's class list, closes
  // the open user store, opens the login user's, saves the profile into it, puts the login user
  // first in the history, starts the configuration fetches, then sends YES on the channel. Does
  // nothing without a login user.
  static void restUserData();
  void resetAfterSwitch();

  // The class list's reset (the class information's resetClassList()), installed by whoever
  // holds the class list. It runs before the new role's store opens: the new role is never
  // served the previous role's classes, and a profile save before its own list arrives cannot
  // write them into its store. Empty: none.
  void setResetClassList(std::function<void()> reset) { resetClassList_ = std::move(reset); }

 private:
  QKLStorageManager& storage_;
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
  std::function<void()> resetClassList_;
  qkl::Channel<std::optional<bool>> roleSwitchChannel_;
};

#endif  // QKL_ACCOUNT_QKLROLESWITCHMANAGER_H_
