/*
 * Wraps one news list in a screen with its own bar buttons. The category and the button flag are
 * read once, in viewDidLoad, so routes and setters must deliver them before the view loads. The
 * buttons push further screens onto the navigation controller, and the view model only follows
 * whether the screen is visible.
 */
#include "news/screens/QKLNewsListContainerController.h"

#include "news/screens/QKLNewsListController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

QKLNewsListContainerController::QKLNewsListContainerController(NewsScreenServices services)
    : services_(std::move(services)) {
  setTitle("资讯");
}

void QKLNewsListContainerController::setRouteValue(const std::string& name, const RouteValue& value) {
  // A value of another type is ignored and the earlier setting stays.
  if (name == "categoryId" && std::holds_alternative<int64_t>(value)) categoryId_ = std::get<int64_t>(value);
  if (name == "hideRightNavigationItems" && std::holds_alternative<bool>(value)) hideRightNavigationItems_ = std::get<bool>(value);
}

void QKLNewsListContainerController::loadView() {
  auto* view = new View();
  view->setLayoutBlock([this](View& host) {
    // list_ is not created until viewDidLoad, so a layout before that has nothing to resize.
    if (list_ && list_->isViewLoaded()) list_->view()->setGeometry(host.rect());
  });
  setView(view);
}

void QKLNewsListContainerController::viewDidLoad() {
  viewModel_ = std::make_shared<ViewModel>();
  tabBarItem()->setSelectedImageName("icon-zxed");
  list_ = std::make_shared<QKLNewsListController>(services_);
  // This must precede the first list_->view() call, since the list hands its category to its view
  // model while its view loads.
  list_->setCategoryId(categoryId_);
  addChildViewController(list_);
  list_->view()->setParent(view());
  list_->view()->setGeometry(view()->rect());
  // Qt hides a widget when setParent gives it a new parent, so it has to be shown again.
  list_->view()->show();
  if (hideRightNavigationItems_) {
    navigationItem()->setRightBarButtonItems({});
    return;
  }
  auto collected = std::make_shared<BarButtonItem>();
  collected->title = kCollectedTitle;
  collected->action = [this] { showCollectedList(); };
  auto ask = std::make_shared<BarButtonItem>();
  ask->title = kAskTitle;
  ask->action = [this] { showFeedback(); };
  navigationItem()->setRightBarButtonItems({ask, collected});
}

void QKLNewsListContainerController::showCollectedList() {
  // Recorded before the navigation check, so the tap counts even when nothing can be pushed.
  services_.model.record("news_page_collection_btn");
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  auto collected = std::make_shared<QKLNewsListController>(services_);
  // Set before the push, because the list reads the flag when its view loads.
  collected->setIsCollected(true);
  collected->setTitle("我的收藏");
  navigation->pushViewController(collected, true);
}

void QKLNewsListContainerController::showFeedback() {
  services_.model.record("news_page_askBtn_clicked");
  NavigationController* navigation = navigationController();
  std::shared_ptr<ViewController> feedback = services_.instantiate("QKLNewsFeedbackController");
  // The screen is made by name and may come back null; then nothing opens.
  if (navigation && feedback) navigation->pushViewController(feedback, true);
}

void QKLNewsListContainerController::viewDidAppear(bool) { viewModel_->setActive(true); }

void QKLNewsListContainerController::viewDidDisappear(bool) { viewModel_->setActive(false); }

}  // namespace qkl
