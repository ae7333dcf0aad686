#ifndef QKL_ACCOUNT_SCREENS_LOGINSCREENS_H_
#define QKL_ACCOUNT_SCREENS_LOGINSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct AccountServices;

// Registers the sign-in, picture-code and role-switch screens by class name, each made with
// `services` (whose `screens` becomes `registry`).
void registerLoginScreens(ScreenRegistry& registry, const AccountServices& services);

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_LOGINSCREENS_H_
