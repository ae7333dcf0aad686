/*
 * Turns a dispatched link into a screen. show() makes the target according to the link's kind,
 * then pushes or presents it from source(), while links that leave the app go to confirmExternal()
 * and its alert. The class name, the title and the alert also start from source(), which is worked
 * out anew on each call, so no screen pointer is kept between links.
 */
#include "shell/screens/ShellLinkPresenter.h"

#include <cxxabi.h>

#include <cstdlib>
#include <string_view>
#include <typeinfo>

#include "common/screens/LayoutController.h"
#include "common/screens/QNSegmentController.h"
#include "foundation/Log.h"
#include "shell/screens/QKLEmptyPluginController.h"
#include "shell/screens/ShellAppearance.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace qkl {

ShellLinkPresenter::ShellLinkPresenter(ScreenRegistry& registry, std::function<void(const std::string& url)> openExternal)
    : registry_(registry), openExternal_(std::move(openExternal)) {}

std::string ShellLinkPresenter::classNameOf(const ViewController& controller) {
  const char* mangled = typeid(controller).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  // When demangling fails, the raw type name is used instead. The demangled buffer comes from
  // malloc, hence the free() below, which accepts null.
  std::string name = status == 0 && demangled ? demangled : mangled;
  std::free(demangled);
  // Drops the namespace: "qkl::QKLGuidePageViewController" has its last "::" at 3, so the name is
  // taken from 5 on.
  if (size_t colons = name.rfind("::"); colons != std::string::npos) name = name.substr(colons + 2);
  return name;
}

namespace {

// The screen on display inside `controller`: down its navigation stacks and selected tabs.
ViewController* shownInside(ViewController* controller) {
  // Goes down one container per pass, for example from a tab bar to its selected navigation to
  // that one's top screen. A container with nothing inside is returned itself.
  for (;;) {
    if (auto* nav = dynamic_cast<NavigationController*>(controller); nav && nav->topViewController()) {
      controller = nav->topViewController().get();
    } else if (auto* tab = dynamic_cast<TabBarController*>(controller); tab && tab->selectedViewController()) {
      controller = tab->selectedViewController().get();
    } else {
      return controller;
    }
  }
}

}  // namespace

ViewController* ShellLinkPresenter::source() const {
  Window* window = Window::keyWindow();
  ViewController* top = window ? window->topViewController() : nullptr;
  // An alert goes away with its answer and would take a screen opened from it along: the screen
  // under the alert opens it.
  while (auto* alert = dynamic_cast<AlertController*>(top)) {
    ViewController* under = alert->presentingViewController();
    // Without a presenter there is no source, so show() and confirmExternal() drop the link.
    if (!under) return nullptr;
    // The presenter may be a whole tab bar or navigation, so the visible screen is looked up
    // inside it. The loop then tests that screen too, which covers alerts on top of alerts.
    top = shownInside(under);
  }
  // A page directly inside a segment controller is represented by that controller, so the class
  // name, title and navigation item are read from there.
  if (top && dynamic_cast<QNSegmentController*>(top->parentViewController())) top = top->parentViewController();
  return top;
}

std::string ShellLinkPresenter::sourceClassName() const {
  ViewController* top = source();
  return top ? classNameOf(*top) : std::string();
}

std::string ShellLinkPresenter::sourceTitle() const {
  ViewController* top = source();
  return top ? top->navigationItem()->title() : std::string();
}

void ShellLinkPresenter::show(const LinkDispatch& dispatch) {
  std::shared_ptr<ViewController> target;
  switch (dispatch.kind) {
    case LinkDispatch::Kind::kExternal:
      confirmExternal(dispatch.url);
      return;
    case LinkDispatch::Kind::kLayout:
      // Only registered storyboards and the view models a link may name open (the refusal is
      // logged there).
      target = LayoutController::instantiateWithLayoutLink(dispatch.url);
      if (!target) return;
      break;
    case LinkDispatch::Kind::kWeb: {
      // The factory takes precedence over the registered browser; with neither, the link goes out
      // after confirmation.
      if (webBrowserFactory_) {
        target = webBrowserFactory_(dispatch.url, dispatch.navigationButtonsHidden);
        break;
      }
      if (!registry_.contains("QKLWebBrowser")) {
        confirmExternal(dispatch.url);
        return;
      }
      target = registry_.instantiate("QKLWebBrowser");
      if (auto* routed = dynamic_cast<RouteTarget*>(target.get())) {
        routed->setRouteValue("url", RouteValue(dispatch.url));
        routed->setRouteValue("navigationButtonsHidden", RouteValue(dispatch.navigationButtonsHidden));
      }
      break;
    }
    case LinkDispatch::Kind::kRoute: {
      if (registry_.contains(dispatch.className)) target = registry_.instantiate(dispatch.className);
      // Covers both an unregistered class name and a registered one whose factory returns null.
      if (!target) target = std::make_shared<QKLEmptyPluginController>();
      auto* routed = dynamic_cast<RouteTarget*>(target.get());
      // The title goes to any controller, while the other values reach only a RouteTarget and are
      // otherwise dropped. "title" must hold a string, since std::get throws on another type.
      for (const auto& [name, value] : dispatch.values) {
        if (name == "title") {
          target->setTitle(std::get<std::string>(value));
        } else if (routed) {
          routed->setRouteValue(name, value);
        }
      }
      break;
    }
  }
  if (!target) return;
  // A layout page keeps the tab bar's default.
  if (dispatch.kind != LinkDispatch::Kind::kLayout) target->setHidesBottomBarWhenPushed(true);
  ViewController* from = source();
  if (!from) return;
  NavigationController* navigation = from->navigationController();
  // A source outside any navigation has nothing to push onto, so the target is presented even if
  // the link did not ask for it.
  if (!navigation || dispatch.present) {
    // The target owns its navigation item and, through it, this button's closure; a strong capture
    // would be a cycle that keeps the screen alive.
    std::weak_ptr<ViewController> weakTarget = target;
    target->navigationItem()->setLeftBarButtonItem(BarButtonItem::withTitle(kCloseTitle, [weakTarget] {
      if (auto live = weakTarget.lock()) live->dismissViewController(true);
    }));
    auto navigation = std::make_shared<NavigationController>(target);
    applyBarLook(*navigation);
    from->presentViewController(navigation, true);
    return;
  }
  // The back button over the pushed screen takes its title from the source's item, so it is
  // blanked there before the push.
  if (auto back = from->navigationItem()->backBarButtonItem()) back->title = " ";
  navigation->pushViewController(target, true);
}

void ShellLinkPresenter::confirmExternal(const std::string& url) {
  ViewController* from = source();
  if (!from || !openExternal_) return;
  // A call is asked for as a phone's call prompt does: the number, and "呼叫".
  std::string title = url;
  const char* confirm = kConfirmOpen;
  for (const std::string_view scheme : {std::string_view("telprompt://"), std::string_view("tel:")}) {
    // The strict size test leaves a bare "tel:" with the plain open prompt. "tel:123" is longer
    // than its scheme, so the alert shows "123" and the call button.
    if (url.size() > scheme.size() && url.compare(0, scheme.size(), scheme) == 0) {
      title = url.substr(scheme.size());
      confirm = kConfirmCall;
      break;
    }
  }
  auto alert = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
  alert->addAction({kCancel, AlertActionStyle::kCancel, {}});
  // The action gets its own copies of the callback and the URL, so it does not need the presenter
  // when the user answers.
  auto open = openExternal_;
  alert->addAction({confirm, AlertActionStyle::kDefault, [open, url] { open(url); }});
  from->presentViewController(alert, true);
}

}  // namespace qkl
