#ifndef QKL_SHELL_QKLSCHEMENAVIGATOR_H_
#define QKL_SHELL_QKLSCHEMENAVIGATOR_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/LinkNavigator.h"
#include "common/RouteValue.h"

namespace qkl {

class QKLStatisticManager;

// What opening one link comes to, for the screen layer to show.
struct LinkDispatch {
  enum class Kind {
    kRoute,     // the screen registered as `className`
    kLayout,    // a declarative layout page
    kWeb,       // the in-app browser on `url`
    kExternal,  // another app (telephone prompt, ...): only after the user confirms
  };
  Kind kind = Kind::kRoute;
  std::string url;
  std::string className;
  // The values the route declares, converted; the screen's title under "title".
  std::vector<std::pair<std::string, RouteValue>> values;
  bool present = false;
  bool navigationButtonsHidden = false;  // kWeb
  std::string layoutStoryboard;          // kLayout
  ArchiveValue layoutViewModel;          // kLayout
};

// Where the navigator shows what it opens: the screen layer's side.
class LinkPresenter {
 public:
  virtual ~LinkPresenter() = default;
  // The class name and navigation title of the screen links open from; empty names when no
  // screen is on display.
  virtual std::string sourceClassName() const = 0;
  virtual std::string sourceTitle() const = 0;
  virtual void show(const LinkDispatch& dispatch) = 0;
};

// The navigator of the client's links: the route registry (route host -> screen class name and
// the parameters a link may set) and the reading of a link into what it opens. A link on the
// application's scheme opens its route's screen (the "default" route for an unknown host), a web
// link the in-app browser, and any other scheme is handed over only after the user confirms.
// Nothing of a link reaches a file path: "layout" storyboards are plain names, and every other
// value reaches a screen only through a parameter its route declares.
// Main thread only.
class QKLSchemeNavigator : public LinkNavigator {
 public:
  // `appScheme`: the property list's own scheme besides "qkl" (none or empty: only "qkl").
  explicit QKLSchemeNavigator(std::optional<std::string> appScheme = std::nullopt);

  // Stores the class under the lower-cased host, replacing an earlier entry.
  void addComponent(const std::string& host, const std::string& className,
                    std::vector<RouteParameter> parameters = {});
  // The class stored under `host` exactly as passed (no lower-casing); none when none is.
  std::optional<std::string> classForComponent(const std::optional<std::string>& host) const;
  const std::vector<RouteParameter>* parametersForComponent(const std::string& host) const;

  void setPresenter(std::shared_ptr<LinkPresenter> presenter) { presenter_ = std::move(presenter); }
  void setStatistics(std::shared_ptr<QKLStatisticManager> statistics) { statistics_ = std::move(statistics); }

  // Web links keep their navigation buttons unless the link's query hides them.
  void openURL(const std::string& url) override;
  // Web links hide their navigation buttons unless the link's query shows them.
  void openURLWithHideBrowserToolBar(const std::string& url);

  // What `url` opens; none when it opens nothing (no scheme; a "layout" link without both its
  // keys or with a storyboard that is not a plain name).
  std::optional<LinkDispatch> dispatchFor(const std::string& url, bool hideToolBar) const;

 private:
  struct Route {
    std::string className;
    std::vector<RouteParameter> parameters;
  };
  void dispatchContollerWithScheme(const std::string& url, bool hideToolBar);

  std::optional<std::string> appScheme_;
  std::map<std::string, Route> schemeMap_;
  std::shared_ptr<LinkPresenter> presenter_;
  std::shared_ptr<QKLStatisticManager> statistics_;
};

}  // namespace qkl

#endif  // QKL_SHELL_QKLSCHEMENAVIGATOR_H_
