#ifndef QKL_SHELL_SCREENS_SHELLLINKPRESENTER_H_
#define QKL_SHELL_SCREENS_SHELLLINKPRESENTER_H_

#include <functional>
#include <memory>
#include <string>

#include "shell/QKLSchemeNavigator.h"

namespace qkl {

class ScreenRegistry;
class ViewController;

// Shows what the navigator opens, from the screen on display in the key window: a route's screen
// made by class name from the screen registry (the update page when this build has none), pushed
// onto the source's navigation or presented in a navigation of its own with a "关闭" button; a
// layout link's page of a registered storyboard (LayoutController). A link that comes while an
// alert shows opens from the screen under the alert. Web
// links open in the in-app browser ("QKLWebBrowser") when the build has one. Web links without
// it and links to other apps open only after the user confirms, through `openExternal` (a phone number's
// link as a call prompt: the number and "呼叫").
// Main thread only.
class ShellLinkPresenter : public LinkPresenter {
 public:
  static constexpr const char* kCloseTitle = "关闭";
  static constexpr const char* kConfirmOpen = "打开";
  static constexpr const char* kConfirmCall = "呼叫";  // a phone number's link
  static constexpr const char* kCancel = "取消";

  // REQUIRES: `registry` outlives the presenter.
  ShellLinkPresenter(ScreenRegistry& registry, std::function<void(const std::string& url)> openExternal);

  // Makes the in-app browser for a web link (the application knows the browser's class); none:
  // the registry's "QKLWebBrowser" when it takes route values, else the system browser after the
  // user confirms.
  void setWebBrowserFactory(std::function<std::shared_ptr<ViewController>(const std::string& url, bool buttonsHidden)> factory) {
    webBrowserFactory_ = std::move(factory);
  }

  std::string sourceClassName() const override;
  std::string sourceTitle() const override;
  void show(const LinkDispatch& dispatch) override;

  // The class name of a screen: the one it was made under, or its C++ class name.
  static std::string classNameOf(const ViewController& controller);

 private:
  ViewController* source() const;
  void confirmExternal(const std::string& url);

  ScreenRegistry& registry_;
  std::function<void(const std::string& url)> openExternal_;
  std::function<std::shared_ptr<ViewController>(const std::string& url, bool buttonsHidden)> webBrowserFactory_;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_SHELLLINKPRESENTER_H_
