#include "web/screens/WebScreens.h"

#include "ui/ScreenRegistry.h"
#include "web/screens/QKLWebBrowser.h"

namespace qkl {

void registerWebScreens(ScreenRegistry& registry) {
  registry.add("QKLWebBrowser", [] {
    auto browser = std::make_shared<QKLWebBrowser>();
    browser->setHidesBottomBarWhenPushed(true);
    return browser;
  });
}

}  // namespace qkl
