#ifndef QKL_WEB_SCREENS_WEBSCREENS_H_
#define QKL_WEB_SCREENS_WEBSCREENS_H_

namespace qkl {

class ScreenRegistry;

// Registers the in-app browser ("QKLWebBrowser") so that routes can make it by class name.
void registerWebScreens(ScreenRegistry& registry);

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_WEBSCREENS_H_
