#include "reports/screens/ReportScreenServices.h"

#include "common/RouteValue.h"
#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

std::shared_ptr<ViewController> ReportScreenServices::instantiate(const std::string& className) const {
  if (!screens || !screens->contains(className)) return nullptr;
  return screens->instantiate(className);
}

std::shared_ptr<ViewController> ReportScreenServices::webBrowser(const std::string& url) const {
  // The tip and buy addresses come from the server: only web pages open from them.
  if (url.rfind("https://", 0) != 0 && url.rfind("http://", 0) != 0) return nullptr;
  std::shared_ptr<ViewController> browser;
  if (makeWebBrowser) {
    browser = makeWebBrowser(url);
  } else {
    browser = instantiate("QKLWebBrowser");
    if (auto* routed = dynamic_cast<RouteTarget*>(browser.get())) {
      routed->setRouteValue("url", RouteValue(url));
      routed->setRouteValue("navigationButtonsHidden", RouteValue(true));
    }
  }
  if (browser) browser->setHidesBottomBarWhenPushed(true);
  return browser;
}

}  // namespace qkl
