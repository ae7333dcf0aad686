#ifndef QKL_CREDITS_SCREENS_CREDITSSCREENS_H_
#define QKL_CREDITS_SCREENS_CREDITSSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct CreditsScreenServices;

// Registers the credit screens under their class names: the weekly ranking, the credit history
// and the exchange. Main thread only.
void registerCreditsScreens(ScreenRegistry& registry, const CreditsScreenServices& services);

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_CREDITSSCREENS_H_
