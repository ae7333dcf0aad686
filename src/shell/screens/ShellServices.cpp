/*
 * Translates the shared service pointers into the narrower settings that the tab bar and banner
 * models take.
 */
#include "shell/screens/ShellServices.h"

#include "storage/QKLUserProfileManager.h"

namespace qkl {

MainTabBarController::Config ShellServices::tabConfig() const {
  MainTabBarController::Config config;
  if (profile) {
    const auto& user = profile->loginUser();
    const auto& roles = profile->roleList();
    config.role = user ? user->role() : 0;
    // A missing role list counts as one role, but an existing empty list gives 0.
    config.roleCount = roles ? roles->size() : 1;
    config.tabTitles = {profile->tabBar1(), profile->tabBar2(), profile->tabBar3(), profile->tabBar4()};
  }
  config.registry = screens;
  // lock() yields null once the owner has let the object go.
  config.dots = dots.lock();
  config.statistics = statistics.lock();
  return config;
}

QKLAutoScrollBannerModel::Services ShellServices::bannerServices() const {
  QKLAutoScrollBannerModel::Services services;
  services.session = session;
  services.storage = storage;
  services.openURL = openURL;
  return services;
}

}  // namespace qkl
