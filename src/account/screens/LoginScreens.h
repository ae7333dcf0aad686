#ifndef QKL_ACCOUNT_SCREENS_LOGINSCREENS_H_
#define QKL_ACCOUNT_SCREENS_LOGINSCREENS_H_

namespace qkl {

class ScreenRegistry;

// Registers the sign-in, picture-code and role-switch screens by class name.
void registerLoginScreens(ScreenRegistry& registry);

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_LOGINSCREENS_H_
