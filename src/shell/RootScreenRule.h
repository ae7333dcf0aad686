#ifndef QKL_SHELL_ROOTSCREENRULE_H_
#define QKL_SHELL_ROOTSCREENRULE_H_

namespace qkl {

// Which screen fills the main window.
enum class RootScreen { kGuide, kSplash, kMain, kLogin };

// The guide when it is due; else a splash when a user is signed in, a splash is available and
// none has been shown in this run; else the main tab bar (signed in) or the login flow.
inline RootScreen chooseRootScreen(bool guideDue, bool signedIn, bool splashAvailable, bool splashShown) {
  if (guideDue) return RootScreen::kGuide;
  if (signedIn && splashAvailable && !splashShown) return RootScreen::kSplash;
  return signedIn ? RootScreen::kMain : RootScreen::kLogin;
}

}  // namespace qkl

#endif  // QKL_SHELL_ROOTSCREENRULE_H_
