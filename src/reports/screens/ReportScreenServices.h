#ifndef QKL_REPORTS_SCREENS_REPORTSCREENSERVICES_H_
#define QKL_REPORTS_SCREENS_REPORTSCREENSERVICES_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Channel.h"
#include "foundation/Disposable.h"
#include "reports/ReportServices.h"

namespace qkl {

class NotificationCenter;
class ScreenRegistry;
class ViewController;

// What the behaviour screens use beyond the models' services, filled by the app (and the tour and
// tests with what they need). A missing service leaves its action without effect.
// Main thread only.
struct ReportScreenServices {
  ReportServices models;
  // Screens by class name (the category and record screens, the web browser).
  ScreenRegistry* screens = nullptr;
  // Announces "BaseServiceBuySuccess" after a purchase on a web page.
  NotificationCenter* notifications = nullptr;
  // Clears the first tab's unread count of a count key ("main.behavior").
  std::function<void(const std::string& key)> clearCount;
  // Makes the in-app browser on an address, navigation buttons hidden; none: the registry's
  // "QKLWebBrowser" with route values.
  std::function<std::shared_ptr<ViewController>(const std::string& url)> makeWebBrowser;
  // The configured web domain, named in the category screen's hint.
  std::optional<std::string> domain;
  // The in-app browser with the page kind of its page events (1: the score report page).
  std::function<std::shared_ptr<ViewController>(const std::string& url, int webType)> makeTypedWebBrowser;
  // The https base of the score report pages ("ScoreReportHost"), and the client identity "qua".
  std::optional<std::string> scoreReportHost;
  std::string qua;
  // Starts (true) or cancels (false) a page event.
  std::function<void(const std::string& eventId, bool begin)> pageEvent;
  // Whether a screen is the messages tab's session list, to which a saved record returns.
  std::function<bool(const ViewController&)> isSessionList;
  // Completed role switches (YES): the report screens are the previous role's and leave.
  const Channel<std::optional<bool>>* roleSwitchChannel = nullptr;

  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
  // The in-app browser on an http(s) `url`; nullptr for any other address or without a browser.
  std::shared_ptr<ViewController> webBrowser(const std::string& url) const;
  // Closes `screen` on each completed role switch after it was made: its navigation returns to
  // its root (the screens pushed above go too), or, where `screen` is that root of a presented
  // navigation, the presentation ends. Ends when the returned subscription is disposed.
  Disposable closeOnRoleSwitch(const std::shared_ptr<ViewController>& screen) const;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_REPORTSCREENSERVICES_H_
