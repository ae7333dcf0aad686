/*
 * Builds the tabs for the signed-in role, wraps each screen in its own navigation controller, and
 * carries titles, selection, role-switch button and red dots through a change of role. The
 * constructor builds the first set; updateForRole() builds another only when the change is to or
 * from the visitor role, and otherwise retitles the tabs in place. The kind and title lists run
 * parallel to the tabs and make both possible. Dots flow in from the dot source once viewDidLoad()
 * has subscribed, and re-taps flow back to it.
 */
#include "shell/screens/MainTabBarController.h"

#include <algorithm>

#include "common/RouteValue.h"
#include "common/TabDotSource.h"
#include "common/screens/BarTextButton.h"
#include "shell/QKLStatisticManager.h"
#include "shell/screens/ShellAppearance.h"
#include "shell/screens/TabPlaceholderController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

namespace {

bool isVisitor(int32_t role) { return role == MainTabBarController::kVisitorRole; }

}  // namespace

MainTabBarController::MainTabBarController(Config config) : config_(std::move(config)) {
  buildTabs();
  applyBarLook(*tabBar());
}

void MainTabBarController::buildTabs() {
  const auto& titles = config_.tabTitles;
  std::vector<std::shared_ptr<ViewController>> tabs;
  tabKinds_.clear();
  tabTitles_.clear();
  // Pushes to all three lists together, so one index means the same tab in each. `title` is an
  // index into the four configured titles, not the tab's position: the visitor's course tab is at
  // position 1 but uses title 2.
  auto add = [&](const char* kind, const char* className, size_t title, const char* imageName) {
    tabs.push_back(makeTab(className, titles[title], imageName));
    tabKinds_.push_back(kind);
    tabTitles_.push_back(title);
    return tabs.back();
  };
  std::shared_ptr<ViewController> profile;
  if (isVisitor(config_.role)) {
    add("news", "QKLNewsListContainerController", 0, "icon-zx");
    add("course", "CourseController", 2, "icon_study_normal");
    profile = add("profile", "QKLUserProfileForVisitorModel", 3, "icon_profile_normal");
  } else {
    add("messages", "QKLSessionListViewController", 0, "icon_msg_normal");
    add("circle", "ClassCircleViewController", 1, "icon_circle_normal");
    add("course", "CourseController", 2, "icon_study_normal");
    profile = add("profile", "QKLUserProfileViewModel", 3, "icon_profile_normal");
  }
  profile_ = profile;
  // The profile page is new and has no button yet, so the flag is reset before the call below;
  // otherwise that call could take the old page's button for one on this page. It also needs
  // profile_, set just above.
  roleSwitch_ = false;
  installRoleSwitchButton();
  setViewControllers(std::move(tabs));
}

void MainTabBarController::installRoleSwitchButton() {
  // Remembers whether this class put the button there, so that a page's own bar items are cleared
  // only when they are the ones set here.
  const bool installed = roleSwitch_;
  roleSwitch_ = false;
  auto* navigation = dynamic_cast<NavigationController*>(profile_.lock().get());
  const auto& pages = navigation ? navigation->viewControllers() : std::vector<std::shared_ptr<ViewController>>{};
  auto page = pages.empty() ? nullptr : pages.front();
  if (!page) return;
  if (isVisitor(config_.role) || config_.roleCount <= 1) {
    if (installed) page->navigationItem()->setRightBarButtonItems({});
    return;
  }
  // The page holds the button's action and may outlive this controller; the weak token turns a
  // late tap into a no-op.
  std::weak_ptr<bool> alive = alive_;
  page->navigationItem()->setRightBarButtonItems(barTextButtonItems(kRoleSwitchTitle, 15, [this, alive] {
    if (!alive.expired()) switchRole();
  }));
  roleSwitch_ = true;
}

void MainTabBarController::updateForRole(Config config) {
  config.registry = config.registry ? config.registry : config_.registry;
  config.dots = config.dots ? config.dots : config_.dots;
  config.statistics = config.statistics ? config.statistics : config_.statistics;
  // The old role, the selection and its kind have to be read here, before config_ and the tab
  // lists are overwritten.
  const bool sameTabs = isVisitor(config.role) == isVisitor(config_.role);
  const int selected = selectedIndex();
  const std::string selectedKind =
      selected >= 0 && selected < static_cast<int>(tabKinds_.size()) ? tabKinds_[static_cast<size_t>(selected)] : "";
  config_ = std::move(config);
  if (sameTabs) {
    // The same screens serve the new role (they follow the switch themselves): only the titles,
    // the role-switch button and the dots change.
    const auto& tabs = viewControllers();
    // Goes through tabTitles_ to find each tab's title: for a visitor, tab 1 takes title 2 and tab
    // 2 takes title 3.
    for (size_t i = 0; i < tabs.size() && i < tabTitles_.size(); ++i) {
      const std::optional<std::string>& title = config_.tabTitles[tabTitles_[i]];
      tabs[i]->tabBarItem()->setTitle(title.value_or(""));
      if (auto* navigation = dynamic_cast<NavigationController*>(tabs[i].get()); navigation && title) {
        if (!navigation->viewControllers().empty()) navigation->viewControllers().front()->tabBarItem()->setTitle(*title);
      }
    }
    installRoleSwitchButton();
  } else {
    buildTabs();
    // The selection is carried over by kind because positions differ: course is tab 1 for a
    // visitor and tab 2 for other roles. A kind that the new set lacks, such as "messages" for a
    // visitor, falls back to the first tab.
    auto kept = std::find(tabKinds_.begin(), tabKinds_.end(), selectedKind);
    setSelectedIndex(kept == tabKinds_.end() ? 0 : static_cast<int>(kept - tabKinds_.begin()));
  }
  // Keeps the re-tap check in step with the new set: if course moves from 1 to 2 and this stayed
  // 1, the next tap on course would not count as a re-tap.
  lastSelected_ = selectedIndex();
  // The dots were the previous role's; the next array from the dot source paints the new ones.
  for (const auto& tab : viewControllers()) tab->tabBarItem()->setShowsRedDot(false);
}

MainTabBarController::~MainTabBarController() = default;

// The placeholder steps in when there is no registry, when it lacks the class, or when it returns
// no screen, so the tab count and order don't depend on the build. Without a title the root keeps
// its own, while the navigation controller's tab item gets an empty one.
std::shared_ptr<ViewController> MainTabBarController::makeTab(const char* className,
                                                             const std::optional<std::string>& title,
                                                             const char* imageName) {
  std::shared_ptr<ViewController> root;
  if (config_.registry && config_.registry->contains(className)) root = config_.registry->instantiate(className);
  // The news screen as a tab has no bar buttons of its own.
  if (auto* routed = dynamic_cast<RouteTarget*>(root.get()); routed && std::string_view(className) == "QKLNewsListContainerController") {
    routed->setRouteValue("hideRightNavigationItems", RouteValue(true));
  }
  if (!root) root = std::make_shared<TabPlaceholderController>(title.value_or(""));
  if (title) root->tabBarItem()->setTitle(*title);
  root->tabBarItem()->setImageName(imageName);
  auto navigation = std::make_shared<NavigationController>(root);
  applyBarLook(*navigation);
  navigation->tabBarItem()->setTitle(title.value_or(""));
  navigation->tabBarItem()->setImageName(imageName);
  return navigation;
}

void MainTabBarController::viewDidLoad() {
  // Going from tab 0 to tab 2 only stores 2; a second tap on 2 finds the index unchanged and is
  // reported.
  setDidSelect([this](ViewController&) {
    int index = selectedIndex();
    if (index == lastSelected_ && config_.dots) config_.dots->doubleTapTabbar(index);
    lastSelected_ = index;
  });
  if (!config_.dots) return;
  std::weak_ptr<bool> alive = alive_;
  dotSubscription_.add(config_.dots->remoteNoticeTabbar().subscribeNext([this, alive](const TabDotSource::Dots& dots) {
    if (!alive.expired() && dots) applyDots(dots);
  }));
}

// `dots` must not be null; the subscription in viewDidLoad() filters null out before calling.
void MainTabBarController::applyDots(const TabDotSource::Dots& dots) {
  const auto& tabs = viewControllers();
  for (const TabbarDotModel& dot : *dots) {
    // Skips -1, the mark for an area without a tab, and any index past the end: a visitor has
    // three tabs, so 3 would be out of range.
    if (dot.tabIndex < 0 || dot.tabIndex >= static_cast<int64_t>(tabs.size())) continue;
    tabs[static_cast<size_t>(dot.tabIndex)]->tabBarItem()->setShowsRedDot(dot.count > 0);
  }
}

// The event is sent before the checks, so it counts the tap even when no page can be pushed.
void MainTabBarController::switchRole() {
  if (config_.statistics) config_.statistics->event("40000_09", {});
  // The locked pointer keeps the profile tab alive until the push is done; `navigation` is only a
  // plain pointer into it.
  auto profile = profile_.lock();
  auto* navigation = dynamic_cast<NavigationController*>(profile.get());
  if (!navigation) return;
  std::shared_ptr<ViewController> roles;
  if (config_.registry && config_.registry->contains("QKLRoleSelectedViewController")) {
    roles = config_.registry->instantiate("QKLRoleSelectedViewController");
  }
  if (!roles) roles = std::make_shared<TabPlaceholderController>(kRoleSwitchTitle);
  roles->setHidesBottomBarWhenPushed(true);
  navigation->pushViewController(roles, true);
}

}  // namespace qkl
