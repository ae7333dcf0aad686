/*
 * Makes screens of other features for the homework screens: by class name through the registry, or
 * a browser on an address through the app's factory, else through the registry. Either result may
 * be null, which a caller must expect.
 */
#include "homework/screens/HomeworkScreenServices.h"

#include "common/RouteValue.h"
#include "ui/ScreenRegistry.h"
#include "ui/ViewController.h"

namespace qkl {

std::shared_ptr<ViewController> HomeworkScreenServices::instantiate(const std::string& className) const {
  if (!screens || !screens->contains(className)) return nullptr;
  return screens->instantiate(className);
}

std::shared_ptr<ViewController> HomeworkScreenServices::webBrowser(const std::string& url) const {
  std::shared_ptr<ViewController> browser;
  if (makeWebBrowser) {
    browser = makeWebBrowser(url);
  } else {
    browser = instantiate("QKLWebBrowser");
    // A null browser, or one that takes no route values, fails this cast and is left as it is.
    if (auto* routed = dynamic_cast<RouteTarget*>(browser.get())) {
      routed->setRouteValue("url", RouteValue(url));
      routed->setRouteValue("navigationButtonsHidden", RouteValue(true));
    }
  }
  if (browser) browser->setHidesBottomBarWhenPushed(true);
  return browser;
}

}  // namespace qkl
