#ifndef QKL_SHELL_SCREENS_SHELLAPPEARANCE_H_
#define QKL_SHELL_SCREENS_SHELLAPPEARANCE_H_

namespace qkl {

class NavigationController;
class TabBar;

// The client's bar look: bars #f8f8f8, titles #222222, buttons and the selected tab #39b54a.
void applyBarLook(NavigationController& navigation);
void applyBarLook(TabBar& bar);

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_SHELLAPPEARANCE_H_
