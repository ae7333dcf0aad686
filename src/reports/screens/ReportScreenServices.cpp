#include "reports/screens/ReportScreenServices.h"

#include <QCoreApplication>
#include <QTimer>

#include "common/RouteValue.h"
#include "ui/NavigationController.h"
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

Disposable ReportScreenServices::closeOnRoleSwitch(const std::shared_ptr<ViewController>& screen) const {
  if (roleSwitchChannel == nullptr) return Disposable();
  // A switch from before this screen was made is not one to leave on.
  roleSwitchChannel->leadingTerminal().sendNext(std::nullopt);
  std::weak_ptr<ViewController> weak = screen;
  return roleSwitchChannel->followingTerminal().signal().subscribeNext([weak](const std::optional<bool>& switched) {
    if (!switched || !*switched) return;
    // Leaving ends screens and their subscriptions: not while the switch is being announced.
    QTimer::singleShot(0, QCoreApplication::instance(), [weak] {
      std::shared_ptr<ViewController> live = weak.lock();
      NavigationController* navigation = live ? live->navigationController() : nullptr;
      if (navigation == nullptr) return;
      const auto& stack = navigation->viewControllers();
      if (!stack.empty() && stack.front() != live) {
        navigation->popToRootViewController(false);
      } else if (navigation->presentingViewController() != nullptr) {
        navigation->dismissViewController(false);
      }
    });
  });
}

}  // namespace qkl
