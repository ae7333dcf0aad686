#ifndef QKL_ACCOUNT_QKLROLESWITCHMANAGER_H_
#define QKL_ACCOUNT_QKLROLESWITCHMANAGER_H_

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

  // The running manager's reset after a switch: closes the open user store, opens the login
  // user's, saves the profile into it, puts the login user first in the history, starts the
  // configuration fetches, then sends YES on the channel. Does nothing without a login user.
  static void restUserData();
  void resetAfterSwitch();

 private:
  QKLStorageManager& storage_;
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
  qkl::Channel<std::optional<bool>> roleSwitchChannel_;
};

#endif  // QKL_ACCOUNT_QKLROLESWITCHMANAGER_H_
