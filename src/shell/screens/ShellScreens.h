#ifndef QKL_SHELL_SCREENS_SHELLSCREENS_H_
#define QKL_SHELL_SCREENS_SHELLSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct ShellServices;

// Registers the shell's screens by class name, each made with `services` (whose `screens`
// becomes `registry`): the main tab bar ("MainTabBarController") and the update page
// ("QKLEmptyPluginController") always; the guide pages ("QKLGuidePageViewController") and the
// splash screen ("SplashScreenViewController") when `services` has their managers.
void registerShellScreens(ScreenRegistry& registry, const ShellServices& services);

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_SHELLSCREENS_H_
