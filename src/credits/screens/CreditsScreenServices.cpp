#include "credits/screens/CreditsScreenServices.h"

#include "ui/NavigationController.h"
#include "ui/ViewController.h"

namespace qkl {

bool CreditsScreenServices::pushWeb(ViewController& from, const std::string& url, const std::string& title,
                                    int webType) const {
  // Addresses from the service open only as web pages, never as another scheme.
  if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) return false;
  NavigationController* navigation = from.navigationController();
  if (!makeWebBrowser || !navigation) return false;
  std::shared_ptr<ViewController> browser = makeWebBrowser(url, title, webType);
  if (!browser) return false;
  browser->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(std::move(browser), true);
  return true;
}

}  // namespace qkl
