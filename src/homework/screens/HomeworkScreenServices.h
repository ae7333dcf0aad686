#ifndef QKL_HOMEWORK_SCREENS_HOMEWORKSCREENSERVICES_H_
#define QKL_HOMEWORK_SCREENS_HOMEWORKSCREENSERVICES_H_

#include <functional>
#include <memory>
#include <string>

#include "homework/HomeworkServices.h"

namespace qkl {

class NotificationCenter;
class ScreenRegistry;
class ViewController;

// What the homework screens use beyond the models' services, filled by the app (and the tour and
// tests with what they need). A missing service leaves its action without effect.
// Main thread only.
struct HomeworkScreenServices {
  HomeworkServices models;
  // Screens of other features by class name (the web browser, the composer).
  ScreenRegistry* screens = nullptr;
  // Announces "BaseServiceBuySuccess" and "ServiceBuySuccessNotification" after a purchase.
  NotificationCenter* notifications = nullptr;
  // Clears the first tab's unread count of a count key ("main.homework").
  std::function<void(const std::string& key)> clearCount;
  std::function<void(const std::string& eventId)> pageEvent;
  std::function<void(const std::string& eventId)> cancelPageEvent;
  // The in-app browser on an address, navigation buttons hidden; none: the registry's
  // "QKLWebBrowser" with route values.
  std::function<std::shared_ptr<ViewController>(const std::string& url)> makeWebBrowser;
  // Opens a link through the navigator (its routes, and its confirmation for other schemes).
  std::function<void(const std::string& url)> openURL;
  // The same with the in-app browser's toolbar hidden (the service pages' links); none: openURL.
  std::function<void(const std::string& url)> openURLWithHideBrowserToolBar;
  // The review service's consultation telephone (the configuration's "zorvan_tel").
  std::function<std::string()> serviceTel;

  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
  std::shared_ptr<ViewController> webBrowser(const std::string& url) const;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_HOMEWORKSCREENSERVICES_H_
