/*
 * Runs a paged list of articles on top of a QKLNewsListViewModel. A pull or the end of the table
 * starts a load, but the load's own subscribers ignore the rows: the table is redrawn when the
 * model's hasMore changes, and failures are reported through its error. If the model asks for it,
 * a header with banners and a topic grid sits above the rows and is laid out again whenever its
 * parts change height. Callbacks that use the controller first check a weak pointer to alive_,
 * which expires with it.
 */
#include "news/screens/QKLNewsListController.h"

#include <cmath>

#include "common/screens/QKLTopicCollectionView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "news/screens/QKLNewsListCell.h"
#include "protocol/news/NewsTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr uint64_t kNewsBannerType = 0;
constexpr const char* kSectionHeader = "QKLNewsListSectionHeader";

// The section title over the visitor's top ten: a white band with the title.
class SectionHeader : public TableViewHeaderFooterView {
 public:
  SectionHeader() : TableViewHeaderFooterView(kSectionHeader) {
    band_ = new View(this);
    band_->setBackgroundColor(Qt::white);
    title_ = new Label(this);
    title_->setTextFont(systemFont(16));
    title_->setText(QString::fromUtf8(QKLNewsListController::kSectionTitle));
  }

 protected:
  void layoutSubviews() override {
    // The band is one unit shorter than the 44 that heightForHeader reserves, so a thin strip
    // under it stays uncovered.
    band_->setGeometry(0, 0, width(), 43);
    title_->setGeometry(12, 0, width(), 43);
  }

 private:
  View* band_;
  Label* title_;
};

}  // namespace

QKLNewsListController::~QKLNewsListController() { *alive_ = false; }

void QKLNewsListController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "categoryId" && std::holds_alternative<int64_t>(value)) categoryId_ = std::get<int64_t>(value);
}

void QKLNewsListController::loadView() {
  table_ = new TableView(TableViewStyle::kPlain);
  table_->registerCell(QKLNewsListCell::kIdentifier, [] { return new QKLNewsListCell; });
  table_->registerHeaderFooter(kSectionHeader, [] { return new SectionHeader; });
  table_->setBackgroundColor(colorWithRGB(0xF2F2F2));
  setView(table_);
}

void QKLNewsListController::viewDidLoad() {
  viewModel_ = std::make_shared<QKLNewsListViewModel>(services_.model);
  // Both settings go in before needShowTableHeaderView is asked and before the first load.
  viewModel_->setIsCollectList(isCollected_);
  viewModel_->setCategoryId(categoryId_);
  table_->setDataSource(this);
  table_->setDelegate(this);
  std::weak_ptr<bool> alive = alive_;

  if (viewModel_->needShowTableHeaderView()) {
    headerView_ = new QWidget();
    if (services_.makeBanner) {
      // The banner callback holds its own copy of the services, so a tap does not depend on this
      // controller being alive.
      NewsScreenServices services = services_;
      banner_ = services_.makeBanner(kNewsBannerType, [services](const std::string& jumpUrl) {
        if (services.jumpEvent) services.jumpEvent(jumpUrl, {{"name", "资讯列表banner入口"}});
      });
      bannerView_ = banner_.view;
      if (bannerView_) bannerView_->setParent(headerView_);
    }
    topicsView_ = new QKLTopicCollectionView(services_.topicServices(), headerView_);
    // The grid's minimum height gives the header a size before any topics have arrived.
    topicsViewHeight_ = topicsView_->minHeightToDisplay();
    topicsView_->setHeightDidChanged([this, alive](double height) {
      if (alive.expired()) return;
      topicsViewHeight_ = height;
      updateHeaderViewUI();
    });
    table_->setTableHeaderView(headerView_);
    layoutHeader();
  }

  // hasMore doubles as the signal that rows are ready, so the model must have stored them in
  // newsList() before it sets this. An empty value means no answer yet and is skipped.
  following_ += viewModel_->hasMore().changes().subscribeNext([this, alive](const std::optional<bool>& hasMore) {
    if (!alive.expired() && hasMore) redraw(*hasMore);
  });
  following_ += viewModel_->error().changes().subscribeNext([this, alive](const std::optional<Error>& error) {
    if (alive.expired() || !error || !table_) return;
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
    services_.model.showStatus(false, errorMessage(*error));
  });

  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->setActionHandler([this, alive] {
    if (!alive.expired()) loadMoreNews();
  });
  // Loading more stays off until a first result has said that there is more.
  more->setEnabled(false);
  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  pull->setActionHandler([this, alive] {
    if (!alive.expired()) refresh();
  });
  // The first load goes through the pull control as well, and comes last so that the handlers and
  // subscriptions are in place to receive its result.
  pull->trigger();
}

void QKLNewsListController::redraw(bool hasMore) {
  if (!table_) return;
  // The old tip goes first, since this result may have rows; it is shown again below if the list
  // is still empty.
  dismissTip(table_);
  ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
  table_->reloadData();
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->stopAnimating();
  more->setEnabled(hasMore);
  if (viewModel_->newsList().empty()) showTip(table_, isCollected_ ? kEmptyCollected : kEmpty, std::string("empty_news"));
}

void QKLNewsListController::refresh() {
  // getNewsList takes no argument, so this flag has to be set before the call to ask for the first
  // page and not the next one.
  viewModel_->setLoadMore(false);
  std::weak_ptr<bool> alive = alive_;
  if (banner_.fetch) {
    banner_.fetch([this, alive] {
      // The number of banners may have changed, and with it the header's height.
      if (!alive.expired()) updateHeaderViewUI();
    });
  }
  if (topicsView_) topicsView_->refreshData();
  // The callbacks are empty because rows and errors arrive through the subscriptions made in
  // viewDidLoad.
  loads_ += viewModel_->getNewsList().subscribe([](const QKLNewsListViewModel::NewsList&) {}, [](const Error&) {}, [] {});
}

void QKLNewsListController::loadMoreNews() {
  viewModel_->setLoadMore(true);
  std::weak_ptr<bool> alive = alive_;
  // A failed or dropped page stops the spinner, so the end of the list can ask again.
  auto stop = [this, alive] {
    if (!alive.expired() && table_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling)->stopAnimating();
  };
  loads_ += viewModel_->getNewsList().subscribe([](const QKLNewsListViewModel::NewsList&) {},
                                                [stop](const Error&) { stop(); }, stop);
}

void QKLNewsListController::updateHeaderViewUI() {
  std::weak_ptr<bool> alive = alive_;
  // layoutHeader resizes the grid, so posting it keeps that work out of the grid's own height
  // callback.
  MainQueue::current()->post([this, alive] {
    if (!alive.expired()) layoutHeader();
  });
}

void QKLNewsListController::layoutHeader() {
  if (!headerView_ || !table_) return;
  const double width = table_->width();
  const int64_t banners = banner_.count ? banner_.count() : 0;
  // Banners keep a 1080 by 400 shape: a width of 375 gives floor(138.9) = 138. Without banners the
  // strip takes no room and is hidden below.
  const double bannerHeight = banners != 0 ? std::floor(width * 400 / 1080) : 0;
  // The 38 is a gap of 19 above the grid and 19 below it. With a banner of 138 and a grid of 100
  // the header is 276 high and the grid starts at 157.
  const double height = bannerHeight + topicsViewHeight_ + 38;
  headerView_->resize(static_cast<int>(width), static_cast<int>(height));
  if (bannerView_) {
    bannerView_->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(bannerHeight));
    bannerView_->setVisible(bannerHeight > 0);
  }
  if (topicsView_) topicsView_->setGeometry(0, static_cast<int>(bannerHeight) + 19, static_cast<int>(width), static_cast<int>(topicsViewHeight_));
  // The header is handed over again after the resize, so the table receives it at its new height.
  table_->setTableHeaderView(headerView_);
}

void QKLNewsListController::viewDidAppear(bool) {
  if (services_.pageEvent) services_.pageEvent(pageEventId());
  viewModel_->setActive(true);
  // The first layout ran while the view was loading, possibly before the table had its final
  // width; this corrects it.
  if (headerView_ && table_ && headerView_->width() != table_->width()) layoutHeader();
}

void QKLNewsListController::viewDidDisappear(bool) {
  if (services_.cancelPageEvent) services_.cancelPageEvent(pageEventId());
  viewModel_->setActive(false);
}

int QKLNewsListController::numberOfRows(TableView&, int) { return static_cast<int>(viewModel_->newsList().size()); }

TableViewCell* QKLNewsListController::cellForRow(TableView& table, const IndexPath& indexPath) {
  // The cast relies on loadView having registered this identifier with a QKLNewsListCell factory.
  auto* cell = static_cast<QKLNewsListCell*>(table.dequeueReusableCell(QKLNewsListCell::kIdentifier));
  const std::shared_ptr<QKLNews>& news = viewModel_->newsList()[static_cast<size_t>(indexPath.row)];
  cell->configCell(news, table.width());
  // Returning here keeps colectButton() from creating a button for an article that is not
  // collected.
  if (!news || !news->isCollected()) return cell;
  std::weak_ptr<QKLNewsListViewModel> weakModel = viewModel_;
  QPointer<Button> button = cell->colectButton();
  // The action keeps its own share of the article, so it stays valid after a refresh replaces the
  // list. The model is held weakly and the button through a QPointer, so either may be gone by the
  // time of the tap.
  button->setTapAction([weakModel, news, button] {
    auto model = weakModel.lock();
    if (!model || !news || !button) return;
    // Disabled while the request runs; a failure gives the row its flag back and redraws it.
    button->setEnabled(false);
    auto enable = [button] {
      if (button) button->setEnabled(true);
    };
    // The flag is read at the time of the tap: a collected article gives collect(false, news).
    // Failure and completion both enable the button again.
    model->collect(!news->isCollected(), news).subscribe([](const bool&) {}, [enable](const Error&) { enable(); }, enable);
  });
  return cell;
}

double QKLNewsListController::heightForRow(TableView& table, const IndexPath& indexPath) {
  const auto& news = viewModel_->newsList()[static_cast<size_t>(indexPath.row)];
  // The width is the one configCell gets, so the row height and the measured title agree. A
  // missing article gets a row of height 0.
  return news ? heights_.heightWithNews(*news, table.width(), services_.measurer.get()) : 0;
}

double QKLNewsListController::heightForHeader(TableView&, int) { return viewModel_->needShowTableHeaderView() ? 44 : 0; }

TableViewHeaderFooterView* QKLNewsListController::viewForHeader(TableView& table, int) {
  // This asks the same question as heightForHeader, so a section has both a height and a view or
  // neither.
  if (!viewModel_->needShowTableHeaderView()) return nullptr;
  return table.dequeueReusableHeaderFooterView(kSectionHeader);
}

void QKLNewsListController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  const auto& news = viewModel_->newsList()[static_cast<size_t>(indexPath.row)];
  if (!news) return;
  // An article without a title records no events but still opens.
  if (news->title()) {
    services_.model.record(isCollected_ ? "news_collection_page_article_clicked" : "news_page_article_clicked",
                           {{"title", *news->title()}});
    if (isCollected_) {
      services_.model.record("news_detail_page_entry", {{"name", "收藏夹入口"}});
    } else {
      services_.model.record("news_detail_page_entry");
    }
  }
  NavigationController* navigation = navigationController();
  std::shared_ptr<ViewController> article = services_.instantiate("QKLNewsController");
  if (!navigation || !article) return;
  // The article screen is made by name, so each interface is looked up at run time and skipped if
  // absent. The values are set before the push, so the screen has them before it is shown.
  if (auto* routed = dynamic_cast<RouteTarget*>(article.get())) {
    routed->setRouteValue("newsId", RouteValue(news->newsId()));
    if (news->title()) routed->setRouteValue("newsTitle", RouteValue(*news->title()));
  }
  // The article shares the row's record, so a collect there shows here at once.
  if (auto* holder = dynamic_cast<NewsRecordHolder*>(article.get())) holder->setNews(news);
  navigation->pushViewController(article, true);
}

}  // namespace qkl
