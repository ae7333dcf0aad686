#ifndef QKL_SHELL_SCREENS_SHELLSERVICES_H_
#define QKL_SHELL_SCREENS_SHELLSERVICES_H_

#include <functional>
#include <memory>
#include <string>

#include "shell/QKLAutoScrollBannerModel.h"
#include "shell/screens/MainTabBarController.h"

class QKLStorageManager;
class QKLThriftSession;
class QKLUserProfileManager;

namespace qkl {

class QKLGuideManager;
class QKLStatisticManager;
class ScreenRegistry;
class SplashScreenManager;
class TabDotSource;

// What the shell's screens use, handed to each when the registry makes it. The app fills it from
// the running core and its own managers; the tour and tests fill what a screen needs with fakes.
// A missing service leaves out what needs it (no guide or splash screen without its manager, no
// tabs of the signed-in user without a profile), never crashes.
// Main thread only. REQUIRES: what the pointers name outlives every screen made with them.
struct ShellServices {
  QKLGuideManager* guide = nullptr;
  SplashScreenManager* splash = nullptr;
  // The signed-in user's role, roles and tab titles.
  const QKLUserProfileManager* profile = nullptr;
  // Not kept alive by the services (the registry outlives the client): a screen takes them when
  // it is made, and goes without once their owner has let them go.
  std::weak_ptr<TabDotSource> dots;
  std::weak_ptr<QKLStatisticManager> statistics;
  // Puts the screen for the current state in the window: the guide's enter button and the
  // splash's end call it. None: they do nothing.
  std::function<void()> showRootScreen;
  // Opens the client's page in the store (the update page's button). None: the button does nothing.
  std::function<void()> openStore;
  // The banner strips' fetches, stored lists and links.
  QKLThriftSession* session = nullptr;
  QKLStorageManager* storage = nullptr;
  std::function<void(const std::string& url)> openURL;
  // Where the tabs' screens are made; the registration function sets it.
  ScreenRegistry* screens = nullptr;

  // The tab bar's configuration for the profile's login user (role 0, one role without one).
  MainTabBarController::Config tabConfig() const;
  // What a banner strip's model uses.
  QKLAutoScrollBannerModel::Services bannerServices() const;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_SHELLSERVICES_H_
