/*
 * Shows the circle's posts in a table, one section per row of the view model, under a header with
 * a banner and a topic grid. Pulls, scrolling to the end, activation and role switches lead to
 * fetch(). Model changes and finished fetches lead to rebuild(), which compares the model's rows
 * with the layouts shown and tells the table only what differs. `update_` says whether the list
 * has been refreshed since it was last marked stale, and `alive_` lets late header callbacks
 * notice that the controller is gone.
 */
#include "circle/screens/ClassCircleViewController.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <unordered_map>

#include <QTimer>

#include "circle/screens/ClassCircleWriteViewController.h"
#include "common/screens/FeedCells.h"
#include "common/screens/FeedCommentTaps.h"
#include "common/screens/LayoutTableView.h"
#include "circle/screens/MyMessageViewController.h"
#include "circle/screens/NewMessageLayoutManager.h"
#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/screens/BarTextButton.h"
#include "common/screens/FeatureGuideView.h"
#include "common/screens/GrowingTextView.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/QKLTopicCollectionView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/DraftManager.h"
#include "ui/AlertController.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

namespace qkl {
namespace {

constexpr const char* kEmptyTip = "还没有班级圈动态哦";
constexpr const char* kPublish = "立即发布";
constexpr uint64_t kCircleBannerType = 0;

}  // namespace

ClassCircleViewController::ClassCircleViewController(CircleScreenServices services) : services_(std::move(services)) {
  viewModel_ = ClassCircleViewModel::create(services_.models);
  unreadLayout_ = std::make_shared<NewMessageLayoutManager>();
  setTitle("班级圈");
}

ClassCircleViewController::~ClassCircleViewController() = default;

void ClassCircleViewController::loadView() {
  FeedTableController::loadView();
  tableView()->registerCellClass<QKLNewMessageCell>("QKLNewMessageCell");
  tableView()->setAccessibleName(QStringLiteral("班级圈动态"));
}

void ClassCircleViewController::viewDidLoad() {
  FeedTableController::viewDidLoad();
  tabBarItem()->setSelectedImageName("icon_circle_hl");
  buildHeader();
  navigationItem()->setRightBarButtonItems(barTextButtonItems("发动态", 15, [this] { openWriter(); }));
  std::weak_ptr<ViewController> weakSelf = weak_from_this();
  unreadLayout_->openMessages = [this, weakSelf] {
    // The layout object can be held elsewhere and outlive the controller, so the weak pointer is
    // tested before `this` is used.
    if (weakSelf.expired()) return;
    auto screen = std::make_shared<MyMessageViewController>(services_);
    push(screen);
  };
  LayoutTableView* table = tableView();
  // The signal's first value is skipped, so only later ones load. Clearing the load-more flag
  // makes this fetch start over instead of continuing. The handlers use `this` directly, so
  // `subscriptions_` must not outlive the controller.
  subscriptions_ += triggerPullToRefreshSignal(table).skip(1).subscribeNext([this](const std::optional<std::string>&) {
    viewModel_->setLoadMore(false);
    fetch();
  });
  subscriptions_ += triggerInfiniteScrollingSignal(table).skip(1).subscribeNext(
      [this](const std::optional<std::string>&) { fetch(); });
  // Stays off until the model reports more pages or a fetch ends with more to load.
  if (auto* more = ScrollAttachment::of(table, ScrollAttachment::Kind::kInfiniteScrolling)) more->setEnabled(false);
  // A null `changed` means that the list itself may differ; otherwise only that post's content is
  // expected to have changed.
  subscriptions_ += viewModel_->fetchFeedListSignal().subscribeNext([this](const std::shared_ptr<QKLFeed>& changed) {
    rebuild(changed);
    showEmptyOrRows(true);
    viewModel_->setLoadMore(true);
  });
  subscriptions_ += viewModel_->hasMoreSignal().subscribeNext([this](const std::optional<bool>& hasMore) {
    // No value means that the model does not know yet whether more pages exist, so the indicators
    // are left as they are.
    if (!hasMore || !tableView()) return;
    if (auto* refresh = ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kPullToRefresh)) refresh->stopAnimating();
    if (auto* more = ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kInfiniteScrolling)) {
      more->stopAnimating();
      more->setEnabled(*hasMore);
    }
  });
  subscriptions_ += viewModel_->failures().subscribeNext([](const std::string& text) {
    StatusOverlay::showInfo(QString::fromStdString(text));
  });
  subscriptions_ += viewModel_->didBecomeActiveSignal().subscribeNext([this](const bool&) {
    // Returning to the screen reloads only if `update_` was cleared, by a role switch or by stored
    // counts of new posts in viewDidAppear().
    if (update_) return;
    update_ = true;
    refresh();
  });
  if (const auto* roles = services_.models.roleSwitchChannel) {
    // The empty value sent before subscribing is ignored by the handler, so it starts no reload.
    roles->leadingTerminal().sendNext(std::nullopt);
    subscriptions_ += roles->followingTerminal().signal().subscribeNext([this](const std::optional<bool>& switched) {
      if (!switched || !*switched) return;
      JSMessageInputView::sharedInstance().dismissInputBar();
      // Clearing the flag covers a switch made while the screen is hidden: the next activation
      // then refreshes. When the screen is active the refresh starts here and the flag is set
      // again, so that activation does not repeat it.
      update_ = false;
      updateActivity();
      // The model drops the previous role's answers; the new role's list loads when the tab shows.
      if (viewModel_->active()) {
        update_ = true;
        refresh();
      }
    });
  }
  if (services_.doubleTaps) {
    services_.doubleTaps->leadingTerminal().sendNext(std::nullopt);
    subscriptions_ += services_.doubleTaps->followingTerminal().signal().subscribeNext(
        [this](const std::optional<uint64_t>& index) {
          if (!index || *index != 1 || !tableView()) return;
          tableView()->setContentOffset(QPointF(0, 0), true);
          updateActivity();
        });
  }
  // Shows the rows the model already has before the first fetch; the loading tip appears only when
  // there are none.
  rebuild(nullptr);
  if (viewModel_->hasFeed()) {
    dismissTip(tableView());
  } else {
    showLoading(tableView(), QStringLiteral("加载中..."));
  }
}

void ClassCircleViewController::viewDidAppear(bool) {
  auto stored = [this](const char* key) -> int64_t {
    auto count = services_.models.storedCount ? services_.models.storedCount(key) : nullptr;
    // Counts are stored as text; a missing count reads as 0, and so does text that does not start
    // with a number.
    return count && count->value() ? std::atoll(count->value()->c_str()) : 0;
  };
  // Must come before setActive(true), because the activation handler reads `update_`. With a
  // stored "feed.newFeed" of "3" the flag is cleared and the activation refreshes the list; with
  // both counts at 0 an already loaded list stays.
  if (stored("feed.newFeed") >= 1 || stored("feed.newMyFeed") > 0) update_ = false;
  viewModel_->setActive(true);
  if (services_.pageEvent) services_.pageEvent("30000_02");
  if (banner_.resetTimer) banner_.resetTimer();
}

void ClassCircleViewController::viewWillDisappear(bool) { JSMessageInputView::sharedInstance().dismissInputBar(); }

void ClassCircleViewController::viewDidDisappear(bool) {
  viewModel_->setActive(false);
  if (services_.cancelPageEvent) services_.cancelPageEvent("30000_02");
}

// Returns whether the guide was put up. A host other than this controller, a missing tab bar or a
// bar without items gives false, which also keeps the division by the item count valid.
bool ClassCircleViewController::showCollectionGuide(ViewController& host, UserDefaults& defaults) {
  if (dynamic_cast<ClassCircleViewController*>(&host) == nullptr) return false;
  TabBarController* tabs = host.tabBarController();
  TabBar* bar = tabs ? tabs->tabBar() : nullptr;
  if (!bar || !tabs->view()) return false;
  const size_t items = bar->items().size();
  if (items == 0) return false;
  // A 46-point circle over the centre of the last tab.
  const double x = bar->width() * (1 - 1.0 / (2.0 * static_cast<double>(items))) - 23;
  // The rectangle starts 23 points left of and above the centre. With a bar 400 wide and 50 high,
  // 4 items and a view 800 high, the last tab's centre is (350, 775), so x is 327 and y is 752.
  const double y = tabs->view()->height() - bar->height() / 2.0 - 23;
  return FeatureGuideView::showGuideViewWithItems(
             {FeatureGuideItem::withRect(QRectF(x, y, 46, 46), 23, EdgeInsets{}, "txt_feature_collection_all.png",
                                         QString::fromUtf8("我知道了"))},
             tabs->view(), "classcircle_collection_all", std::string(), defaults) != nullptr;
}

void ClassCircleViewController::buildHeader() {
  // The header is set on the table once it is laid out.
  tableView()->setTableHeaderView(nullptr);
  headerView_ = new QWidget();
  std::weak_ptr<bool> alive = alive_;
  if (services_.makeBanner) {
    // The tap handler captures a copy of the services instead of the controller, so it does not
    // depend on the controller's lifetime.
    CircleScreenServices services = services_;
    banner_ = services_.makeBanner(kCircleBannerType, [services](const std::string& jumpUrl) {
      if (services.models.statistic) services.models.statistic("30000_04", {});
      if (services.jumpEvent) services.jumpEvent(jumpUrl, {{"name", "班级圈banner入口"}});
    });
    if (banner_.view) banner_.view->setParent(headerView_);
  }
  if (services_.topics.sender) {
    topicsView_ = new QKLTopicCollectionView(services_.topics, headerView_);
    // The minimum height holds the grid's place until the grid reports its real height through the
    // callback.
    topicsViewHeight_ = topicsView_->minHeightToDisplay();
    topicsView_->setHeightDidChanged([this, alive](double height) {
      if (alive.expired()) return;
      topicsViewHeight_ = height;
      updateHeaderViewUI();
    });
  }
  // The header is laid out with the heights known now; the answers to updateActivity() lay it out
  // again through updateHeaderViewUI().
  layoutHeader();
  updateActivity();
}

void ClassCircleViewController::updateActivity() {
  std::weak_ptr<bool> alive = alive_;
  if (banner_.fetch) {
    banner_.fetch([this, alive] {
      if (!alive.expired()) updateHeaderViewUI();
    });
  }
  if (topicsView_) topicsView_->refreshData();
}

// The banner keeps a 1080:400 shape, rounded down, and takes no height when there are no banners.
// At width 540 with a grid of 120 the result is 200 + 120 + 38 = 358; with neither part it is 38.
double ClassCircleViewController::headerHeight() const {
  const double width = tableView() ? tableView()->width() : 0;
  const int64_t banners = banner_.count ? banner_.count() : 0;
  const double bannerHeight = banners > 0 ? std::floor(width * 400 / 1080) : 0;
  return bannerHeight + (topicsView_ ? topicsViewHeight_ : 0) + 38;
}

void ClassCircleViewController::updateHeaderViewUI() {
  if (!tableView()) return;
  std::weak_ptr<bool> alive = alive_;
  // Layout waits for the event loop instead of running inside the callback that asked for it. Qt
  // drops the call if the table is destroyed first, and the `alive` check covers the controller.
  QTimer::singleShot(0, tableView(), [this, alive] {
    if (!alive.expired()) layoutHeader();
  });
}

void ClassCircleViewController::layoutHeader() {
  if (!headerView_ || !tableView()) return;
  const double width = tableView()->width();
  const double height = headerHeight();
  // Takes the banner's share back out of the total, so this must mirror the sum in headerHeight():
  // 358 - 38 - 120 = 200. The 38 points are split around the grid, which then starts at 219 and
  // leaves 19 below it.
  const double bannerHeight = height - 38 - (topicsView_ ? topicsViewHeight_ : 0);
  headerView_->resize(static_cast<int>(width), static_cast<int>(height));
  if (banner_.view) {
    banner_.view->setGeometry(0, 0, static_cast<int>(width), static_cast<int>(bannerHeight));
    banner_.view->setVisible(bannerHeight > 0);
  }
  if (topicsView_) {
    topicsView_->setGeometry(0, static_cast<int>(bannerHeight) + 19, static_cast<int>(width), static_cast<int>(topicsViewHeight_));
  }
  // The header is handed to the table again after each resize, since its height may have changed.
  tableView()->setTableHeaderView(headerView_);
}

void ClassCircleViewController::viewDidLayoutSubviews() {
  // Once layoutHeader() has given the header the table's width, further layout passes end here;
  // only a width change lays it out again.
  if (headerView_ && tableView() && headerView_->width() != tableView()->width()) layoutHeader();
}

void ClassCircleViewController::refresh() {
  // Cleared here as well as in the pull handler, because the direct fetch() below does not pass
  // through that handler.
  viewModel_->setLoadMore(false);
  if (auto* refresh = tableView() ? ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kPullToRefresh) : nullptr) {
    refresh->trigger();  // shows the refreshing state and starts the load through its handler
  } else {
    fetch();
  }
}

void ClassCircleViewController::fetch() {
  // A fetch that starts over also renews the banner and topics; loading a further page leaves them
  // alone.
  if (!viewModel_->loadMore()) updateActivity();
  fetching_ += viewModel_->fetchFeedListWithActID(0).subscribe(
      [](const bool&) {},
      [this](const Error& error) {
        fetchEnded();
        // A failure replaces the table's content with a tip only when no post is listed; otherwise
        // the old rows stay visible.
        if (tableView() && !viewModel_->hasFeed()) showOverlayTip(tableView(), QString::fromStdString(errorMessage(error)));
      },
      [this] {
        fetchEnded();
        rebuild(nullptr);
        showEmptyOrRows(false);
        // Only success lets the next fetch continue. After a failure the flag keeps its value, so
        // a failed first page is asked for from the start again.
        viewModel_->setLoadMore(true);
      });
}

void ClassCircleViewController::fetchEnded() {
  if (!tableView()) return;
  if (auto* refresh = ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kPullToRefresh)) refresh->stopAnimating();
  if (auto* more = ScrollAttachment::of(tableView(), ScrollAttachment::Kind::kInfiniteScrolling)) {
    more->stopAnimating();
    // An unknown answer counts as no more pages.
    more->setEnabled(viewModel_->hasMore().value_or(false));
  }
}

void ClassCircleViewController::showEmptyOrRows(bool withImage) {
  if (!tableView()) return;
  if (viewModel_->hasFeed()) {
    dismissTip(tableView());
    return;
  }
  showTip(tableView(), QString::fromUtf8(kEmptyTip), withImage ? std::optional<std::string>("null_feeds") : std::nullopt);
  setActionTitle(tableView(), QString::fromUtf8(kPublish), [this] { openWriter(); });
}

// Handles a change inside one post without touching the list's structure. `changed` must not be
// null. It returns false, before altering any layout, when the rows no longer match what is shown,
// and rebuild() then does the full comparison.
bool ClassCircleViewController::refillInPlace(const std::shared_ptr<QKLFeed>& changed) {
  const auto& rows = viewModel_->rows();
  if (rows.size() != cellLayouts().size()) return false;
  // The listed posts' rows, unchanged since they were shown or checked, need no check again: a
  // like at the top of a long list reads each post once, not each post's rows as well.
  const size_t checked = shownRevision_ == viewModel_->listRevision() ? viewModel_->headRowCount() : rows.size();
  // With 50 rows, one head row and an unchanged revision, only row 0 is checked against its
  // layout, though all 50 are searched for the changed post. Hits are collected first, so that a
  // mismatch found further down leaves every layout as it was.
  std::vector<size_t> hits;
  for (size_t i = 0; i < rows.size(); ++i) {
    const ClassCircleViewModel::Row& row = rows[i];
    if (i < checked) {
      FeedLayoutManager* layout = feedRowsOf(i);
      if (row.kind == ClassCircleViewModel::Row::Kind::kUnread) {
        if (layout || cellLayouts()[i] != unreadLayout_ || unreadLayout_->unreadMessageCount != row.unread) return false;
        continue;
      }
      if (!layout || layout->feed != row.feed || layout->sendFailed != row.sendFailed) return false;
    }
    // Rows from `checked` on are taken to be posts, since their feed is read without a look at the
    // kind. Both the same object and an equal post count as a hit.
    if (changed == row.feed || row.feed->isEqualToFeed(*changed)) hits.push_back(i);
  }
  shownRevision_ = viewModel_->listRevision();
  std::vector<std::pair<size_t, std::vector<std::string>>> touched;
  touched.reserve(hits.size());
  for (size_t i : hits) {
    FeedLayoutManager* layout = feedRowsOf(i);
    // The old looks must be read before the refill overwrites them; updateRowsOf() gets them to
    // tell which rows differ.
    touched.emplace_back(i, layout->rowLooks());
    layout->fillWithFeed(rows[i].feed, true);
  }
  updateRowsOf(touched);
  return true;
}

// Brings the table in line with the model in one of three ways: refill the changed post in place,
// splice the one run of rows that differs between an unchanged head and tail, or go through all
// rows. Each way ends by recording the list's revision, and the last two also keep `shownRows_`
// parallel to the table's layouts, which the next comparison relies on.
void ClassCircleViewController::rebuild(const std::shared_ptr<QKLFeed>& changed) {
  // A like, comment or collection changes one post among the same posts.
  if (changed && refillInPlace(changed)) return;
  const std::vector<ClassCircleViewModel::Row>& rows = viewModel_->rows();
  const std::vector<std::shared_ptr<CellLayout>>& shown = cellLayouts();
  // The layouts shown before whose rows change, with what their rows showed: the table is told
  // only about those rows.
  ChangedLayouts touched;
  std::vector<std::pair<const QKLFeed*, std::shared_ptr<FeedLayoutManager>>> made;
  size_t found = 0;
  // The layout of a row: the one it has when shown, filled again when it changed, else a new one.
  auto layoutFor = [&](const ClassCircleViewModel::Row& row) -> std::shared_ptr<CellLayout> {
    if (row.kind == ClassCircleViewModel::Row::Kind::kUnread) {
      // The old count is read before the layout receives the new one; only a different value marks
      // the unread row as touched.
      const std::optional<std::string> before =
          unreadLayout_->unreadMessageCount ? unreadLayout_->unreadMessageCount->value() : std::nullopt;
      const std::optional<std::string> now = row.unread ? row.unread->value() : std::nullopt;
      if (before != now) touched.emplace(unreadLayout_.get(), std::vector<std::string>());
      unreadLayout_->unreadMessageCount = row.unread;
      return unreadLayout_;
    }
    std::shared_ptr<FeedLayoutManager> layout;
    if (auto it = feedLayouts_.find(row.feed.get()); it != feedLayouts_.end()) {
      layout = it->second;
      ++found;
    }
    const bool wasShown = layout != nullptr;
    const bool refill = !layout || (changed && (changed == row.feed || row.feed->isEqualToFeed(*changed)));
    // Looks are recorded before the refill and before the failed mark is set, and once per layout,
    // so they describe what the table still shows.
    if (wasShown && (refill || layout->sendFailed != row.sendFailed) && !touched.count(layout.get())) {
      touched.emplace(layout.get(), layout->rowLooks());
    }
    if (!layout) {
      layout = std::make_shared<FeedLayoutManager>(services_.rows);
      made.emplace_back(row.feed.get(), layout);
    }
    if (refill) layout->fillWithFeed(row.feed, true);
    layout->sendFailed = row.sendFailed;
    return layout;
  };
  // A post arriving or leaving changes one run of rows among the same ones: the rows before and
  // after it keep their layouts where they are, and only the run is looked at (a post arriving
  // at the top of a long list costs that post, not the list).
  auto what = [&](const ClassCircleViewModel::Row& row) -> const void* {
    return row.kind == ClassCircleViewModel::Row::Kind::kUnread ? static_cast<const void*>(unreadLayout_.get())
                                                                  : static_cast<const void*>(row.feed.get());
  };
  auto sameRow = [&](size_t r, size_t s) { return shownRows_[s].what == what(rows[r]); };
  auto noteShown = [&] {
    shownRows_.clear();
    shownRows_.reserve(rows.size());
    for (const ClassCircleViewModel::Row& row : rows) shownRows_.push_back({what(row), row.sendFailed});
  };
  size_t head = 0;
  size_t tail = 0;
  if (!changed && shownRows_.size() == shown.size()) {
    while (head < rows.size() && head < shown.size() && sameRow(head, head)) ++head;
    // Leaving out the head keeps the two ends from overlapping. Going from A B C D to A C D gives
    // head 1 and tail 2, so one row is gone and none came; going to X A B C D gives head 0 and
    // tail 4, so one came.
    while (tail < rows.size() - head && tail < shown.size() - head &&
           sameRow(rows.size() - 1 - tail, shown.size() - 1 - tail)) {
      ++tail;
    }
  }
  if (head + tail > 0) {
    // The rows at both ends stay: a change of their failed mark or unread count is still told.
    for (size_t r = 0; r < head + tail; ++r) {
      // Tail rows have different indexes in the new list and in the table. With 5 new rows, 4
      // shown, head 0 and tail 4, the first step pairs new row 1 with section 0.
      const size_t at = r < head ? r : rows.size() - tail + (r - head);
      const ClassCircleViewModel::Row& row = rows[at];
      if (row.kind == ClassCircleViewModel::Row::Kind::kUnread) {
        layoutFor(row);
        continue;
      }
      const size_t section = r < head ? r : shown.size() - tail + (r - head);
      if (shownRows_[section].sendFailed == row.sendFailed) continue;
      FeedLayoutManager* layout = feedRowsOf(section);
      if (!touched.count(layout)) touched.emplace(layout, layout->rowLooks());
      layout->sendFailed = row.sendFailed;
      shownRows_[section].sendFailed = row.sendFailed;
    }
    std::vector<std::shared_ptr<CellLayout>> came;
    std::vector<ShownRow> cameRows;
    came.reserve(rows.size() - head - tail);
    cameRows.reserve(rows.size() - head - tail);
    for (size_t r = head; r < rows.size() - tail; ++r) {
      came.push_back(layoutFor(rows[r]));
      cameRows.push_back({what(rows[r]), rows[r].sendFailed});
    }
    // The posts of the run shown before and not listed now lose their rows.
    for (size_t s = head; s < shown.size() - tail; ++s) {
      const FeedLayoutManager* layout = feedRowsOf(s);
      // The unread row has no feed layout and its own layout is a member, so there is nothing to
      // forget.
      if (!layout) continue;
      const QKLFeed* feed = layout->feed.get();
      // A post that only moved within the run is among the rows that came, and keeps its layout.
      if (std::none_of(cameRows.begin(), cameRows.end(), [&](const ShownRow& row) { return row.what == feed; })) {
        feedLayouts_.erase(feed);
      }
    }
    for (auto& [feed, layout] : made) feedLayouts_[feed] = std::move(layout);
    const size_t gone = shown.size() - head - tail;
    // Applies to `shownRows_` the same splice the table gets below. If their lengths differed, the
    // next rebuild would find no common ends and go through the whole list.
    const auto at = shownRows_.begin() + static_cast<std::ptrdiff_t>(head);
    shownRows_.erase(at, at + static_cast<std::ptrdiff_t>(gone));
    shownRows_.insert(shownRows_.begin() + static_cast<std::ptrdiff_t>(head), cameRows.begin(), cameRows.end());
    spliceCellLayouts(head, gone, std::move(came), touched);
    shownRevision_ = viewModel_->listRevision();
    return;
  }
  // Reached when `changed` could not be refilled in place or when the old and new rows share
  // neither end, as on the first display.
  std::vector<std::shared_ptr<CellLayout>> layouts;
  layouts.reserve(rows.size());
  for (const ClassCircleViewModel::Row& row : rows) layouts.push_back(layoutFor(row));
  // The rows of each listed post are kept, and only while it is listed. Every post kept before
  // that is still listed (a like, an arrival) needs no new map, only the new posts added.
  if (found != feedLayouts_.size()) {
    // With 3 posts kept and only 2 of them found again, the map is made anew and drops the third;
    // with all 3 found and one new post, only the new one is added.
    std::unordered_map<const QKLFeed*, std::shared_ptr<FeedLayoutManager>> kept;
    kept.reserve(layouts.size());
    for (size_t at = 0; at < rows.size(); ++at) {
      if (rows[at].kind == ClassCircleViewModel::Row::Kind::kFeed) {
        kept[rows[at].feed.get()] = std::static_pointer_cast<FeedLayoutManager>(layouts[at]);
      }
    }
    feedLayouts_ = std::move(kept);
  } else {
    for (auto& [feed, layout] : made) feedLayouts_[feed] = std::move(layout);
  }
  updateCellLayouts(std::move(layouts), touched);
  noteShown();
  shownRevision_ = viewModel_->listRevision();
}

void ClassCircleViewController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  // The section number is the index of a layout, and the row picks a part of that post. The unread
  // row is no feed layout, so its tap is passed on with a null layout.
  if (indexPath.section < 0 || static_cast<size_t>(indexPath.section) >= cellLayouts().size()) return;
  auto layout = std::dynamic_pointer_cast<FeedLayoutManager>(cellLayouts()[static_cast<size_t>(indexPath.section)]);
  feedRowTapped(*this, table, layout, indexPath.row, rowServicesOf(services_), viewModel_);
}

void ClassCircleViewController::openWriter() {
  auto writer = std::make_shared<ClassCircleWriteViewController>(services_);
  push(writer);
}

void ClassCircleViewController::push(std::shared_ptr<ViewController> screen) {
  if (!screen) return;
  // Set before the push, so that the tab bar's state is known when the transition starts. Without
  // a navigation controller the screen is dropped.
  screen->setHidesBottomBarWhenPushed(true);
  if (NavigationController* navigation = navigationController()) navigation->pushViewController(std::move(screen), true);
}

}  // namespace qkl
