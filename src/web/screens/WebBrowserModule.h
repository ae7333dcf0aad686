#ifndef QKL_WEB_SCREENS_WEBBROWSERMODULE_H_
#define QKL_WEB_SCREENS_WEBBROWSERMODULE_H_

#include <memory>
#include <string>

namespace qkl {

class ViewController;

// The in-app browser as a module of its own, loaded when the first page opens, so that a start
// of the client never loads the web engine. The module's one exported function (C linkage),
// named kWebBrowserModuleEntry, returns the module; its first call registers the engine's URL
// schemes, before any engine class exists. Nothing in this header needs the engine.
// Main thread only.
class WebBrowserModule {
 public:
  virtual ~WebBrowserModule() = default;

  // The browser as routes make it ("QKLWebBrowser"): without the bottom bar, with the desktop's
  // photo picker, taking the route values "url" and "navigationButtonsHidden".
  virtual std::shared_ptr<ViewController> makeBrowser() = 0;
  // The same on `url`, its page events of the page kind `webType` (0 none, 2 the about page).
  virtual std::shared_ptr<ViewController> makeBrowser(const std::string& url, bool navigationButtonsHidden,
                                                      int webType) = 0;
};

using WebBrowserModuleEntry = WebBrowserModule* (*)();
inline constexpr const char* kWebBrowserModuleEntry = "qkl_web_browser_module";

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_WEBBROWSERMODULE_H_
