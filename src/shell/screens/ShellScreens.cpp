/*
 * Fills the registry with factories that build the shell's screens on demand from captured
 * services. Nothing is constructed at registration, and the guide and splash entries exist only if
 * their managers do at that moment.
 */
#include "shell/screens/ShellScreens.h"

#include "shell/screens/MainTabBarController.h"
#include "shell/screens/QKLEmptyPluginController.h"
#include "shell/screens/QKLGuidePageViewController.h"
#include "shell/screens/ShellServices.h"
#include "shell/screens/SplashScreenViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerShellScreens(ScreenRegistry& registry, const ShellServices& services) {
  // A copy, because the factories outlive this call and `screens` has to be set without changing
  // the caller's struct.
  ShellServices made = services;
  made.screens = &registry;
  // tabConfig() runs inside the factory, so each tab bar reads the profile as it is when made.
  registry.add("MainTabBarController", [made] { return std::make_shared<MainTabBarController>(made.tabConfig()); });
  registry.add("QKLEmptyPluginController",
               [openStore = made.openStore] { return std::make_shared<QKLEmptyPluginController>(openStore); });
  auto showRoot = [show = made.showRootScreen] {
    // Calling an empty std::function would throw, so a missing callback is skipped.
    if (show) show();
  };
  if (QKLGuideManager* guide = made.guide) {
    registry.add("QKLGuidePageViewController",
                 [guide, showRoot] { return std::make_shared<QKLGuidePageViewController>(*guide, showRoot); });
  }
  if (SplashScreenManager* splash = made.splash) {
    registry.add("SplashScreenViewController",
                 [splash, showRoot] { return std::make_shared<SplashScreenViewController>(*splash, showRoot); });
  }
}

}  // namespace qkl
