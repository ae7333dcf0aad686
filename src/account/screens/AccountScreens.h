#ifndef QKL_ACCOUNT_SCREENS_ACCOUNTSCREENS_H_
#define QKL_ACCOUNT_SCREENS_ACCOUNTSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct AccountServices;

// Registers the account screens around sign-in by class name: registration, the school's
// application, names and avatar, passwords and mobile numbers; each made with `services` (whose
// `screens` becomes `registry`).
void registerAccountScreens(ScreenRegistry& registry, const AccountServices& services);

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_ACCOUNTSCREENS_H_
