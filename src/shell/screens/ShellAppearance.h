#ifndef QKL_SHELL_SCREENS_SHELLAPPEARANCE_H_
#define QKL_SHELL_SCREENS_SHELLAPPEARANCE_H_

namespace qkl {

class NavigationController;
class TabBar;

// The client's look for every bar and alert made afterwards: bars #f8f8f8 over a #dddddd hairline,
// titles #222222, bar buttons #39b54a in the system font of 16 (disabled: white of level 0.835),
// the back button drawn with "nav_back", the selected tab and alert actions #39b54a. Run once at
// start, before the first screen.
void initAppearance();

// The same bar colours on a bar made before initAppearance() ran.
void applyBarLook(NavigationController& navigation);
void applyBarLook(TabBar& bar);

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_SHELLAPPEARANCE_H_
