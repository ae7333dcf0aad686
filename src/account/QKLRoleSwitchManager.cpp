/*
 * Moves per-user state over to the login user already set in the profile, then announces it. The
 * order in resetAfterSwitch() matters: the old class list and store go first, the new store opens
 * before the profile is saved, and the channel fires last, so listeners reload with the new store
 * in place.
 */
#include "account/QKLRoleSwitchManager.h"

#include <string>

#include "foundation/Log.h"
#include "foundation/RunningInstance.h"
#include "session/QKLLoginManager.h"
#include "session/QKLProfileFetches.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

QKLRoleSwitchManager::QKLRoleSwitchManager(QKLStorageManager& storage, QKLUserProfileManager& profile,
                                           QKLLoginManager& login)
    : storage_(storage), profile_(profile), login_(login) {}

QKLRoleSwitchManager& QKLRoleSwitchManager::sharedManager() {
  return qkl::RunningInstance<QKLRoleSwitchManager>::get("QKLRoleSwitchManager::sharedManager");
}

void QKLRoleSwitchManager::restUserData() { sharedManager().resetAfterSwitch(); }

void QKLRoleSwitchManager::resetAfterSwitch() {
  // The new login user must be set before this runs, since its id picks the store to open.
  auto user = profile_.loginUser();
  if (!user) {
    QKL_LOG_WARNING("role switch reset without a login user");
    return;
  }
  if (resetClassList_) resetClassList_();
  if (auto open = storage_.userDB()) open->close();
  storage_.loadUserDB(std::to_string(user->userId()));
  profile_.saveUserInfo();
  login_.userloggedIn(user);
  QKLProfileFetches::fetchAllConfigs(profile_);
  roleSwitchChannel_.leadingTerminal().sendNext(true);
}
