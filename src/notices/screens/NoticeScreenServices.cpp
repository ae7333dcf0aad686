/*
 * Makes screens by class name, builds the in-app browser and reads the signed-in user's role,
 * answering null or -1 where there is nothing to give.
 */
#include "notices/screens/NoticeScreenServices.h"

#include "common/RouteValue.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

std::shared_ptr<ViewController> NoticeScreenServices::instantiate(const std::string& className) const {
  if (!screens || !screens->contains(className)) return nullptr;
  return screens->instantiate(className);
}

std::shared_ptr<ViewController> NoticeScreenServices::webBrowser(const std::string& url) const {
  // A factory set by the app decides alone: if it returns null, the registry is not tried.
  if (makeWebBrowser) {
    auto browser = makeWebBrowser(url);
    if (browser) browser->setHidesBottomBarWhenPushed(true);
    return browser;
  }
  auto browser = instantiate("QKLWebBrowser");
  // The cast gives null for a missing browser as well as for a screen that takes no route values.
  if (auto* routed = dynamic_cast<RouteTarget*>(browser.get())) {
    routed->setRouteValue("url", RouteValue(url));
    routed->setRouteValue("navigationButtonsHidden", RouteValue(true));
  }
  if (browser) browser->setHidesBottomBarWhenPushed(true);
  return browser;
}

int32_t NoticeScreenServices::role() const {
  const auto user = models.loginUser();
  return user ? user->role() : -1;
}

}  // namespace qkl
