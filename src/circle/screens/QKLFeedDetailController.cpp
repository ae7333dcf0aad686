#include "circle/screens/QKLFeedDetailController.h"

#include "circle/screens/FeedCommentTaps.h"
#include "circle/screens/LayoutTableView.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "ui/NavigationController.h"

namespace qkl {

QKLFeedDetailController::QKLFeedDetailController(CircleScreenServices services, int64_t feedId)
    : services_(std::move(services)), feedId_(feedId) {
  setTitle("详情");
  setHidesBottomBarWhenPushed(true);
}

QKLFeedDetailController::~QKLFeedDetailController() = default;

void QKLFeedDetailController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "feedId") {
    if (const auto* id = std::get_if<int64_t>(&value)) feedId_ = *id;
  }
}

void QKLFeedDetailController::viewDidLoad() {
  FeedTableController::viewDidLoad();
  viewModel_ = QKLFeedDetailViewModel::create(services_.models, feedId_);
  subscriptions_ += viewModel_->reloadSignal().subscribeNext([this](const bool&) { show(); });
  subscriptions_ += viewModel_->failures().subscribeNext(
      [](const std::string& text) { StatusOverlay::showInfo(QString::fromStdString(text)); });
  showLoading(tableView(), QStringLiteral("加载中..."));
  subscriptions_ += viewModel_->fetchFeed().subscribe(
      [](const bool&) {},
      [this](const Error& error) {
        if (tableView()) showOverlayTip(tableView(), QString::fromStdString(errorMessage(error)));
      },
      [this] { show(); });
}

void QKLFeedDetailController::show() {
  if (!tableView() || !viewModel_->feed()) return;
  dismissTip(tableView());
  if (!layout_ || layout_->feed != viewModel_->feed()) {
    layout_ = std::make_shared<FeedLayoutManager>(services_.rows);
    layout_->showAllComment = true;
    layout_->delegate = std::static_pointer_cast<QKLFeedDetailController>(shared_from_this());
  }
  layout_->fillWithFeed(viewModel_->feed(), true);
  setLayouts({layout_});
}

void QKLFeedDetailController::deleteFeed() {
  if (NavigationController* navigation = navigationController()) {
    if (navigation->topViewController().get() == this) navigation->popViewController(true);
  }
}

void QKLFeedDetailController::viewWillDisappear(bool) { JSMessageInputView::sharedInstance().dismissInputBar(); }

void QKLFeedDetailController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  feedRowTapped(*this, table, layout_, indexPath.row, services_.models, viewModel_);
}

}  // namespace qkl
