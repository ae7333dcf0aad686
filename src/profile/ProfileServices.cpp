/*
 * Answers the signed-in user and the app name from the services, with null or an empty text when
 * the source is missing.
 */
#include "profile/ProfileServices.h"

#include "config/QKLConfigManager.h"
#include "storage/QKLUserProfileManager.h"

namespace qkl {

std::shared_ptr<QKLUserInfo> ProfileServices::loginUser() const {
  return profile ? profile->loginUser() : nullptr;
}

std::string ProfileServices::appName() const {
  return config ? config->values().appName.value_or("") : std::string();
}

}  // namespace qkl
