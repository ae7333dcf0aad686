// The in-app browser's module: the web engine and the browser's screens, behind WebBrowserModule.

#include "ui/ScreenRegistry.h"
#include "web/screens/QKLWebBrowser.h"
#include "web/screens/QKLWebProfile.h"
#include "web/screens/WebBrowserModule.h"
#include "web/screens/WebScreens.h"

namespace qkl {
namespace {

class Module final : public WebBrowserModule {
 public:
  // Runs on the first call of the entry function, and the schemes come first because Qt ignores
  // them once the engine is in use.
  Module() {
    QKLWebProfile::registerSchemes();
    registerWebScreens(screens_);
  }

  std::shared_ptr<ViewController> makeBrowser() override { return screens_.instantiate("QKLWebBrowser"); }

  std::shared_ptr<ViewController> makeBrowser(const std::string& url, bool navigationButtonsHidden,
                                              int webType) override {
    auto browser = screens_.instantiate<QKLWebBrowser>("QKLWebBrowser");
    if (!browser) return nullptr;
    // All three values are set before the browser is handed out, since the address must be in
    // place when its view loads.
    browser->setUrl(url);
    browser->setNavigationButtonsHidden(navigationButtonsHidden);
    browser->setWebType(webType);
    return browser;
  }

 private:
  ScreenRegistry screens_;
};

}  // namespace
}  // namespace qkl

extern "C" __attribute__((visibility("default"))) qkl::WebBrowserModule* qkl_web_browser_module() {
  // Built on the first call and shared by later ones; the module keeps ownership, so callers must
  // not delete it.
  static qkl::Module module;
  return &module;
}
