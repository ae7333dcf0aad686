#include "shell/screens/MainTabBarController.h"

#include "common/TabDotSource.h"
#include "shell/QKLStatisticManager.h"
#include "shell/screens/ShellAppearance.h"
#include "shell/screens/TabPlaceholderController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

MainTabBarController::MainTabBarController(Config config) : config_(std::move(config)) {
  const auto& titles = config_.tabTitles;
  std::vector<std::shared_ptr<ViewController>> tabs;
  std::shared_ptr<ViewController> profile;
  if (config_.role == kVisitorRole) {
    tabs.push_back(makeTab("QKLNewsListContainerController", titles[0], "icon-zx"));
    tabs.push_back(makeTab("CourseController", titles[2], "icon_study_normal"));
    profile = makeTab("QKLUserProfileForVisitorModel", titles[3], "icon_profile_normal");
    tabs.push_back(profile);
  } else {
    tabs.push_back(makeTab("QKLSessionListViewController", titles[0], "icon_msg_normal"));
    tabs.push_back(makeTab("ClassCircleViewController", titles[1], "icon_circle_normal"));
    tabs.push_back(makeTab("CourseController", titles[2], "icon_study_normal"));
    profile = makeTab("QKLUserProfileViewModel", titles[3], "icon_profile_normal");
    tabs.push_back(profile);
    if (config_.roleCount > 1) {
      auto* navigation = dynamic_cast<NavigationController*>(profile.get());
      if (auto page = navigation ? navigation->topViewController() : nullptr) {
        std::weak_ptr<bool> alive = alive_;
        page->navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle(kRoleSwitchTitle, [this, alive] {
          if (!alive.expired()) switchRole();
        }));
        roleSwitch_ = true;
      }
    }
  }
  profile_ = profile;
  setViewControllers(std::move(tabs));
  applyBarLook(*tabBar());
}

MainTabBarController::~MainTabBarController() = default;

std::shared_ptr<ViewController> MainTabBarController::makeTab(const char* className,
                                                             const std::optional<std::string>& title,
                                                             const char* imageName) {
  std::shared_ptr<ViewController> root;
  if (config_.registry && config_.registry->contains(className)) root = config_.registry->instantiate(className);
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

void MainTabBarController::applyDots(const TabDotSource::Dots& dots) {
  const auto& tabs = viewControllers();
  for (const TabbarDotModel& dot : *dots) {
    if (dot.tabIndex < 0 || dot.tabIndex >= static_cast<int64_t>(tabs.size())) continue;
    tabs[static_cast<size_t>(dot.tabIndex)]->tabBarItem()->setShowsRedDot(dot.count > 0);
  }
}

void MainTabBarController::switchRole() {
  if (config_.statistics) config_.statistics->event("40000_09", {});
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
