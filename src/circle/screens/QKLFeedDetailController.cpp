#include "circle/screens/QKLFeedDetailController.h"

#include "common/screens/FeedCommentTaps.h"
#include "common/screens/LayoutTableView.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/ScrollAttachment.h"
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
  subscriptions_ += viewModel_->popSignal().subscribeNext([this](const bool& animated) {
    NavigationController* navigation = navigationController();
    if (navigation && navigation->topViewController().get() == this) navigation->popViewController(animated);
  });
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kPullToRefresh)->setActionHandler([this, weakSelf] {
    if (!weakSelf.expired()) fetch();
  });
  QObject::connect(tableView(), &ScrollView::willBeginDragging, tableView(),
                   [] { JSMessageInputView::sharedInstance().dismissInputBar(); });
  showLoading(tableView(), QStringLiteral("加载中..."));
}

void QKLFeedDetailController::viewDidAppear(bool) {
  // The post is loaded again each time the screen shows (likes and comments made meanwhile).
  refresh();
}

void QKLFeedDetailController::refresh() {
  if (!tableView()) return;
  ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kPullToRefresh)->trigger();
}

void QKLFeedDetailController::fetch() {
  auto stop = [this] {
    if (tableView()) ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  };
  fetching_ += viewModel_->fetchFeed().subscribe(
      [](const bool&) {},
      [this, stop](const Error& error) {
        stop();
        if (tableView()) showOverlayTip(tableView(), QString::fromStdString(errorMessage(error)));
      },
      [this, stop] {
        stop();
        show();
      });
}

void QKLFeedDetailController::show() {
  if (!tableView() || !viewModel_->feed()) return;
  dismissTip(tableView());
  if (!layout_ || layout_->feed != viewModel_->feed()) {
    layout_ = std::make_shared<FeedLayoutManager>(services_.rows);
    layout_->showAllComment = true;
    layout_->delegate = std::static_pointer_cast<QKLFeedDetailController>(shared_from_this());
  }
  // The whole text, every comment and liker, and no scope line.
  layout_->fillWithFeed(viewModel_->feed(), false);
  layout_->showAllSummary = true;
  setLayouts({layout_});
}

void QKLFeedDetailController::deleteFeed() {
  // The screen closes once the server has deleted the post (the model's pop signal); after a
  // refusal it stays and shows the post.
}

void QKLFeedDetailController::viewWillDisappear(bool) { JSMessageInputView::sharedInstance().dismissInputBar(); }

void QKLFeedDetailController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  feedRowTapped(*this, table, layout_, indexPath.row, rowServicesOf(services_), viewModel_);
}

}  // namespace qkl
