/*
 * Writes a changed number, name or nickname into the user records held in memory, then stores the
 * profile. The two tests at the top tell whether the account name follows the number or the custom
 * name; callers ask them before applying a change, because applying it overwrites the value they
 * compare. Changes of number and name are also announced on the profile's update channel.
 */
#include "account/ProfileEdits.h"

#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"

namespace qkl::ProfileEdits {
namespace {

// Changes the login user first, then the other roles; works with no login user or no list.
template <class F>
void forEachRole(QKLUserProfileManager& profile, F change) {
  if (profile.loginUser()) change(*profile.loginUser());
  if (!profile.roleList()) return;
  for (const auto& role : *profile.roleList()) {
    // The list may hold the login user's own object, which was changed above; the comparison keeps
    // `change` from running on it twice.
    if (role && role != profile.loginUser()) change(*role);
  }
}

// Saves first, so that a screen reacting to the announcement finds the change already stored.
void announce(QKLUserProfileManager& profile) {
  profile.save();
  profile.updateChannel().leadingTerminal().sendNext(true);
}

}  // namespace

bool accountNamedByMobile(const QKLUserProfileManager& profile) {
  const auto& user = profile.loginUser();
  return user && user->accountName() == user->mobilePhone();
}

bool accountNamedByCustomId(const QKLUserProfileManager& profile) {
  const auto& user = profile.loginUser();
  return user && user->customId() == user->accountName();
}

void applyMobilePhone(QKLUserProfileManager& profile, QKLLoginManager& login, const std::string& phone, bool renameAccount) {
  if (auto user = profile.loginUser()) {
    user->setMobilePhone(phone);
    if (renameAccount) {
      user->setAccountName(phone);
      // The history entry is made from `user`, so the new account name has to be set before this
      // call.
      login.userloggedIn(user);
    }
  }
  forEachRole(profile, [&](QKLUserInfo& role) {
    role.setMobilePhone(phone);
    if (renameAccount) role.setAccountName(phone);
  });
  announce(profile);
}

// Same order as for the mobile number: login user, history, remaining roles, then save and
// announce.
void applyCustomId(QKLUserProfileManager& profile, QKLLoginManager& login, const std::string& name, bool renameAccount) {
  if (auto user = profile.loginUser()) {
    user->setCustomId(name);
    if (renameAccount) {
      user->setAccountName(name);
      login.userloggedIn(user);
    }
  }
  forEachRole(profile, [&](QKLUserInfo& role) {
    role.setCustomId(name);
    if (renameAccount) role.setAccountName(name);
  });
  announce(profile);
}

void applyNickName(QKLUserProfileManager& profile, const std::string& nickName) {
  forEachRole(profile, [&](QKLUserInfo& role) { role.setNickName(nickName); });
  profile.save();
}

}  // namespace qkl::ProfileEdits
