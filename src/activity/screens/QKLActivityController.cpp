/*
 * Shows one activity: its record as the table's header and its posts below, one section for each,
 * with a floating button for joining in. The view model loads the record and the rows; its signals
 * and the load callbacks lead to afterFeedsChanged, refresh or fetchActivity, which bring
 * `layouts_` and the table up to date. `layouts_` and `shownRows_` run in parallel, index by
 * index, and are changed together. `shownRecord_` remembers what the header was last drawn from,
 * so an unchanged record is not drawn again. The model, the record or the route's id has to be set
 * before the view loads.
 */
#include "activity/screens/QKLActivityController.h"

#include <QTimer>
#include <algorithm>
#include <cctype>
#include <map>
#include <tuple>
#include <unordered_map>

#include "activity/ActivityTimes.h"
#include "activity/QKLActivityManager.h"
#include "activity/screens/QKLActivityFeedLayoutManager.h"
#include "activity/screens/QKLActivityInfoView.h"
#include "circlemodel/FeedProvdier.h"
#include "circlemodel/QKLFeedManager.h"
#include "common/LinkNavigator.h"
#include "common/PathParameters.h"
#include "common/screens/FeedCells.h"
#include "common/screens/FeedCommentTaps.h"
#include "common/screens/JSMessageInputView.h"
#include "common/screens/LayoutTableView.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLSelectedPopView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "foundation/SameEnds.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"
#include "storage/DraftManager.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

namespace qkl {

// Layouts measured elsewhere are taken over with their heights. Their delegate is pointed at this
// screen, and the post and version of each are noted, so that the first comparison with the
// model's rows can recognise them and keep them.
QKLActivityController::QKLActivityController(ActivityScreenServices services, std::shared_ptr<QKLActivityViewModel> model,
                                             std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> layouts)
    : services_(std::move(services)), viewModel_(std::move(model)), layouts_(std::move(layouts)) {
  if (viewModel_) activity_ = viewModel_->activity();
  shownRows_.reserve(layouts_.size());
  for (const auto& layout : layouts_) {
    layout->delegate = rowsDelegate_;
    shownRows_.push_back({layout->row().feed.get(), layout->row().version});
  }
}

// Told by the post rows after a like, a comment or a deletion: the header's counts follow.
class QKLActivityController::RowsDelegate : public FeedLayoutManagerDelegate {
 public:
  explicit RowsDelegate(std::function<void()> changed) : changed_(std::move(changed)) {}
  void feedLike(bool) override { changed_(); }
  void feedComment() override { changed_(); }
  void deleteFeed() override { changed_(); }

 private:
  std::function<void()> changed_;
};

// The callback holds the screen only behind a weak pointer to `alive_`, so a row's report that
// comes after the screen is gone does nothing.
std::shared_ptr<FeedLayoutManagerDelegate> QKLActivityController::makeRowsDelegate() {
  std::weak_ptr<bool> alive = alive_;
  return std::make_shared<RowsDelegate>([this, alive] {
    if (!alive.expired()) fetchActivity();
  });
}

// Works on a copy, since the services handed in are const and shared. What they already offer is
// kept; only the gaps are filled from the model's services and the draft manager.
std::shared_ptr<const FeedRowServices> QKLActivityController::makeRowServices() {
  auto rows = services_.rows ? std::make_shared<FeedRowServices>(*services_.rows) : std::make_shared<FeedRowServices>();
  const ActivityServices& model = services_.model;
  if (!rows->feeds) rows->feeds = model.feeds;
  if (!rows->drafts) rows->drafts = services_.drafts;
  if (!rows->loginUserId) rows->loginUserId = [model] { return model.myId(); };
  if (!rows->loginUser) rows->loginUser = [model] { return model.me(); };
  if (!rows->removePostFeedTask) rows->removePostFeedTask = model.removePostFeedTask;
  // A post sent again shows sending at once: its row is made anew as no longer given up.
  std::weak_ptr<bool> alive = alive_;
  // The capture copies the earlier resend function before the assignment replaces it, so the new
  // function wraps the old one and does not call itself.
  rows->resendFakeFeed = [this, alive, resend = rows->resendFakeFeed ? rows->resendFakeFeed : model.resendFakeFeed](
                             const std::string& uuid) {
    // The resend runs even when the screen is gone; only the new layout of the rows is left out
    // then.
    if (resend) resend(uuid);
    if (alive.expired() || !viewModel_) return;
    viewModel_->reLayout();
    afterFeedsChanged();
  };
  return rows;
}

QKLActivityController::~QKLActivityController() {
  *alive_ = false;
  if (postButton_) postButton_->deleteLater();
}

// Takes the id only as an int64_t; another name or value type is ignored. viewDidLoad uses it when
// neither a model nor a record was handed over.
void QKLActivityController::setRouteValue(const std::string& name, const RouteValue& value) {
  if (name == "activityId" && std::holds_alternative<int64_t>(value)) activityId_ = std::get<int64_t>(value);
}

void QKLActivityController::loadView() {
  auto* table = new LayoutTableView();
  table->padding = feedcell::kPadding;
  table->leftMargin = feedcell::kLeftMargin;
  table->rightMargin = feedcell::kRightMargin;
  table_ = table;
  table_->setBackgroundColor(Qt::white);
  setView(table_);
}

// Settles the model first, then builds the header, subscribes to the model and sets the scroll
// handlers, and draws last. Without a model it stops at the loading tip with no header and no
// subscriptions, which is why the later methods test `viewModel_` and `activityInfo_`.
void QKLActivityController::viewDidLoad() {
  setTitle(QKLActivityViewModel::kWholeActivity);
  // Rows measured by another detail of the activity act for this one now (held weakly: only
  // once the screen is owned).
  for (const auto& layout : layouts_) layout->setParentController(this);
  table_->setDataSource(this);
  table_->setDelegate(this);
  table_->setTableFooterView(new QWidget());
  std::weak_ptr<bool> alive = alive_;
  // A drag of the posts puts the comment bar away (keeping what was typed).
  QObject::connect(table_, &ScrollView::willBeginDragging, table_, [this, alive] {
    if (!alive.expired()) putCommentBarAway();
  });
  // A handed model goes before a handed record, and a record before the route's id. An id of 0 or
  // less counts as none.
  if (viewModel_) {
    // Handed a loaded model.
  } else if (activity_) {
    viewModel_ = std::make_shared<QKLActivityViewModel>(services_.model, activity_);
  } else if (activityId_ > 0) {
    viewModel_ = std::make_shared<QKLActivityViewModel>(services_.model, activityId_);
  }
  if (!viewModel_) {
    showLoading(table_, QString::fromUtf8("加载中..."));
    return;
  }

  activityInfo_ = new QKLActivityInfoView();
  activityInfo_->setSwitchedToNewFeeds([this, alive] {
    if (alive.expired()) return;
    services_.model.record("activity_detail_page_newBtn_clicked");
    // Feed type 0 is the list behind the header's new posts, 1 the one behind its hot posts. The
    // reload that follows shows the rows as the switch left them, and the refresh handed to the
    // model brings the loaded ones later.
    viewModel_->switchDataWithFeedType(0, [this] { refresh(); }, true);
    table_->reloadData();
  });
  activityInfo_->setSwitchedToHotFeeds([this, alive] {
    if (alive.expired()) return;
    services_.model.record("activity_detail_page_hotBtn_clicked");
    viewModel_->switchDataWithFeedType(1, [this] { refresh(); }, true);
    table_->reloadData();
  });
  // Folding or unfolding changes the header's height, so the header is fitted and set on the table
  // again before the reload. The tip of an empty list is taken down and put up anew after it.
  activityInfo_->setUnflodStatusChanged([this, alive](bool) {
    if (alive.expired()) return;
    updateActivityUI();
    table_->reloadData();
    dismissTip(table_);
    if (viewModel_->rows().empty()) showNoPostsTip();
  });

  following_ += viewModel_->fetchFeedListSignal().subscribeNext([this, alive](const bool&) {
    if (alive.expired()) return;
    afterFeedsChanged();
  });
  following_ += viewModel_->actionRefused().subscribeNext([this, alive](const Error& error) {
    if (!alive.expired()) services_.showStatus(false, errorMessage(error));
  });
  // An unset value says nothing about the list and is passed over. A known one stops both
  // indicators, as either a pull or a scroll to the end may have asked for it, and further loading
  // stays possible only while there is more.
  following_ += viewModel_->hasMore().changes().subscribeNext([this, alive](const std::optional<bool>& hasMore) {
    if (alive.expired() || !hasMore || !table_) return;
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
    ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
    more->stopAnimating();
    more->setEnabled(*hasMore);
  });
  // Only the first activation starts a pull by itself. `update_` marks that it did, and the
  // handler of announced updates below waits for that mark, so an update heard earlier does not
  // start a load ahead of the first one.
  following_ += viewModel_->didBecomeActiveSignal().take(1).subscribeNext([this, alive](const bool&) {
    if (alive.expired() || update_) return;
    update_ = true;
    ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->trigger();
  });
  following_ += viewModel_->classInfoListChanged().subscribeNext([this, alive](const bool&) {
    if (alive.expired()) return;
    // The timer is bound to the view, so it is dropped if the view goes within the half second;
    // the check of `alive` covers the screen itself.
    QTimer::singleShot(500, view(), [this, alive] {
      if (!alive.expired()) setUpRangeChoice();
    });
  });
  if (const auto& manager = services_.model.manager) {
    following_ += manager->updateActivitySubject().signal().subscribeNext([this, alive](const std::optional<int64_t>& id) {
      if (!alive.expired() && id && update_) ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->trigger();
    });
  }

  ScrollAttachment* pull = ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh);
  // A pull starts the list over: with the load-more flag off the next fetch is not a continuation.
  // `refreshed_` then lets the scroll handler below work, which calls the same refresh but leaves
  // the flag as the last load set it.
  pull->setActionHandler([this, alive] {
    if (alive.expired()) return;
    viewModel_->setLoadMore(false);
    refreshed_ = true;
    refresh();
  });
  ScrollAttachment* more = ScrollAttachment::of(table_, ScrollAttachment::Kind::kInfiniteScrolling);
  more->setActionHandler([this, alive] {
    if (!alive.expired() && refreshed_) refresh();
  });
  // Off until the model reports through hasMore that there is more to load.
  more->setEnabled(false);

  // Draws what is known before the first load answers. A handed model can have rows already;
  // otherwise the loading tip stands until a load completes or fails.
  updateActivityUI();
  if (!viewModel_->rows().empty()) {
    dismissTip(table_);
  } else {
    showLoading(table_, QString::fromUtf8("加载中..."));
  }
  if (viewModel_->loaded()) {
    // A loaded model's record and classes are known already.
    addRightNavigationItems();
    setUpRangeChoice();
  }
}

// Asks for the record and for the posts side by side. Whether the posts start over or continue is
// decided by the model's load-more flag, which the caller sets beforehand.
void QKLActivityController::refresh() {
  if (!viewModel_) return;
  fetchActivity();
  std::weak_ptr<bool> alive = alive_;
  loads_ += viewModel_->fetchFeedListWithActID(viewModel_->activity()->actId())
                .subscribe([](const bool&) {},
                           [this, alive](const Error& error) {
                             if (alive.expired() || !table_) return;
                             ScrollAttachment::of(table_, ScrollAttachment::Kind::kPullToRefresh)->stopAnimating();
                             // A failed load leaves the posts on screen alone; the error takes the
                             // place of the list only when there is nothing to show.
                             if (viewModel_->rows().empty()) showTip(table_, QString::fromStdString(errorMessage(error)), std::nullopt);
                           },
                           [this, alive] {
                             if (alive.expired() || !table_) return;
                             updateActivityUI();
                             table_->reloadData();
                             dismissTip(table_);
                             if (viewModel_->rows().empty()) showNoPostsTip();
                             // Set after a completed load, so that the next fetch continues the
                             // list. A pull and a change of class turn it off again before they
                             // call refresh.
                             viewModel_->setLoadMore(true);
                           });
}

// The tip is put up over the table and would cover the floating button, so a visible button is
// raised above it again.
void QKLActivityController::showNoPostsTip() {
  showTip(table_, QString::fromUtf8(kNoPosts), std::nullopt);
  if (postButton_ && postButton_->isVisible()) postButton_->raise();
}

// The common end of a change in the post list, whether signalled by the model or caused by a
// resend. The rows are brought up to date before fetchActivity asks for the record, so that its
// keepRows normally finds the same posts and has only to pass the rows on.
void QKLActivityController::afterFeedsChanged() {
  if (!table_) return;
  dismissTip(table_);
  if (!viewModel_->hasFeed()) showTip(table_, QString::fromUtf8("还没人发布内容哦"), std::nullopt);
  showChangedRows(true);
  viewModel_->setLoadMore(true);
  fetchActivity();
}

// A failure is silent and leaves the header as it was. The work is done on completion, where the
// record is read from the model and not from the value sent.
void QKLActivityController::fetchActivity() {
  if (!viewModel_) return;
  std::weak_ptr<bool> alive = alive_;
  loads_ += viewModel_->fetchActivity().subscribe(
      [](const std::shared_ptr<QKLAmusement>&) {}, [](const Error&) {},
      [this, alive] {
        if (alive.expired()) return;
        activity_ = viewModel_->activity();
        // The same record again (a like or a post asks for it) leaves the header, the join
        // button and the bar's items as they are: making them again measures the header's
        // texts and rebuilds the bar's buttons.
        std::string shown = activity_ ? activity_->encode() : std::string();
        // The key holds the encoded record, the user and the table's width, as the header and the
        // bar depend on all three. User 7 at width 375 ends it with "|7|375"; without a table the
        // width counts as -1.
        shown += '|' + std::to_string(services_.model.myId()) + '|' + std::to_string(table_ ? table_->width() : -1);
        if (shown != shownRecord_) {
          updateActivityUI();
          updateShareButtonStatues();
          addRightNavigationItems();
          // Stored last, because each of the three calls above clears `shownRecord_`. Stored
          // before them it would be lost, and the next fetch would draw everything again.
          shownRecord_ = std::move(shown);
        }
        // The rows take the read-only flag; what they show is unchanged.
        keepRows();
      });
}

// Clears the key first, so that the next fetchActivity draws the record afresh whatever it brings.
// The header gets its content before its height is asked for, and its size before the table takes
// it.
void QKLActivityController::updateActivityUI() {
  shownRecord_.clear();
  if (!viewModel_ || !activityInfo_ || !table_) return;
  const std::shared_ptr<QKLAmusement>& activity = viewModel_->activity();
  activityInfo_->update(*activity);
  // A table not placed yet has Qt's default size: the header is fitted to the usual width, and
  // again once the table is placed at another.
  const double width = table_->testAttribute(Qt::WA_Resized) && table_->width() > 0 ? table_->width() : 375;
  // Kept for the comparison in viewDidAppear and viewDidLayoutSubviews. A header fitted to 375
  // before the table was placed at 414 is found there and fitted again.
  headerWidth_ = width;
  activityInfo_->resize(static_cast<int>(width), static_cast<int>(activityInfo_->heightFittingWidth(width)));
  table_->setTableHeaderView(activityInfo_);
  addPostButton();
}

// Makes the button once, and only while the activity runs. Later changes only show or hide it
// through updateShareButtonStatues, so calling this with each header update is cheap.
void QKLActivityController::addPostButton() {
  // The one record is the view model's, and only once a load answered.
  if (postButton_ || !viewModel_ || !viewModel_->loaded()) return;
  const auto& a = *viewModel_->activity();
  if (!activityTimeState(a.startTime(), a.endTime(), a.curSeverTimeStamp()).running) return;
  postButton_ = new Button(view());
  Image image = Image::named("activity_join");
  postButton_->setBackgroundImage(image);
  postButton_->setAccessibleName("立即参加");
  // Without the picture the button would have no size to take, so it falls back to 140 by 44.
  postButton_->resize(image.isNull() ? QSize(140, 44) : image.size().toSize());
  std::weak_ptr<bool> alive = alive_;
  postButton_->setTapAction([this, alive] {
    if (alive.expired()) return;
    services_.model.record("30201_01");
    openWriter();
  });
  placePostButton();
  postButton_->show();
  postButton_->raise();
  // Comes after the button is shown, as it may hide it again on a read-only activity, and it sets
  // the list's bottom inset to match.
  updateShareButtonStatues();
}

// Centres the button at the table's foot, `kPostButtonMargin` above the edge. A button 140 wide on
// a table 375 wide stands at x = 117, the half point being cut off.
void QKLActivityController::placePostButton() {
  if (!postButton_ || !table_) return;
  postButton_->move((table_->width() - postButton_->width()) / 2, table_->height() - postButton_->height() - kPostButtonMargin);
}

// The button is a child of the table, so its place is set again while the table scrolls, to hold
// it at the foot of the visible part.
void QKLActivityController::didScroll(TableView&) {
  if (postButton_ && postButton_->isVisible()) placePostButton();
}

// The button shows only while the activity runs and the model is not read-only. It also clears
// `shownRecord_`, so the next record fetched is drawn again.
void QKLActivityController::updateShareButtonStatues() {
  shownRecord_.clear();
  if (!postButton_ || !viewModel_) return;
  const auto& a = *viewModel_->activity();
  const bool open = activityTimeState(a.startTime(), a.endTime(), a.curSeverTimeStamp()).running;
  postButton_->setVisible(open && !viewModel_->isReadOnly());
  if (postButton_->isVisible()) {
    placePostButton();
    postButton_->raise();
  }
  // The list's end scrolls clear of the floating button, so that the last post's actions can be
  // reached.
  if (table_) {
    EdgeInsets inset = table_->contentInset();
    inset.bottom = postButton_->isVisible() ? postButton_->height() + 2 * kPostButtonMargin : 0;
    // The inset is set only when it differs, since this runs on each appearance and a table need
    // not be disturbed for the same value.
    if (inset.bottom != table_->contentInset().bottom) table_->setContentInset(inset);
  }
}

// Does nothing when the writer's class is not registered or the screen is on no navigation stack.
// The activity's id is handed over before the push, so the writer has it when its view loads.
void QKLActivityController::openWriter() {
  auto writer = services_.instantiate(kWriterClass);
  if (!writer || !navigationController()) return;
  if (auto* target = dynamic_cast<RouteTarget*>(writer.get())) target->setRouteValue("actID", RouteValue(viewModel_->activity()->actId()));
  writer->setHidesBottomBarWhenPushed(true);
  navigationController()->pushViewController(writer, true);
}

// Waits for a loaded model, since the author is known only from the record. The whole set of items
// is replaced on each call, so repeated calls do not pile up buttons; the one for editing and
// deleting is added when the record's user is the signed-in one.
void QKLActivityController::addRightNavigationItems() {
  shownRecord_.clear();
  if (!viewModel_ || !viewModel_->loaded()) return;
  std::weak_ptr<bool> alive = alive_;
  auto share = BarButtonItem::withImage("share", [this, alive] {
    if (!alive.expired()) shareAction();
  });
  share->title = "分享";
  std::vector<std::shared_ptr<BarButtonItem>> items{share};
  const auto& user = viewModel_->activity()->user();
  if (user && user->userId() == services_.model.myId()) {
    auto more = BarButtonItem::withImage("overflow", [this, alive] {
      if (!alive.expired()) showMoreMenu();
    });
    more->title = "更多";
    items.push_back(more);
  }
  navigationItem()->setRightBarButtonItems(items);
}

void QKLActivityController::shareAction() {
  if (!viewModel_ || !viewModel_->loaded()) return;
  services_.model.record("activity_detail_page_shareBtn_clicked");
  const auto& a = *viewModel_->activity();
  auto item = std::make_shared<QKLShare>();
  item->setTitle(a.actName());
  if (a.content()) item->setSummary(a.content()->text());
  item->setCoverURL(a.photoURL());
  item->setShareURL(a.shareLink());
  // The activity's id is written into the link in decimal: an actId of 42 ends it with
  // activityId=42, the parameter name that setRouteValue takes.
  item->setJumpUrl("qkl://activity?activityId=" + std::to_string(a.actId()));
  if (!services_.presentShare) return;
  QWidget* host = navigationController() ? navigationController()->view() : view();
  // The callback captures a copy of the model services and not the screen, so it needs no check of
  // `alive` when a target is chosen after the screen has closed.
  ActivityServices model = services_.model;
  shareController_ = services_.presentShare(item, false, host, [model](const std::string& target) {
    if (target == "微信" || target == "朋友圈" || target == "QQ" || target == "QQ空间") {
      model.record("activity_detail_page_share_item_clicked", {{"type:", target}});
    }
  });
}

void QKLActivityController::showMoreMenu() {
  services_.model.record("activity_page_moreBtn_clicked");
  std::weak_ptr<bool> alive = alive_;
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  sheet->addAction({"编辑活动", AlertActionStyle::kDefault, [this, alive] {
                      if (!alive.expired()) editActivity();
                    }});
  sheet->addAction({"删除活动", AlertActionStyle::kDestructive, [this, alive] {
                      if (!alive.expired()) deleteActivity();
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  presentViewController(sheet, true);
}

// The editor receives the view model's own record, as a shared pointer, and before the push,
// because a record holder expects it before its view loads.
void QKLActivityController::editActivity() {
  services_.model.record("activity_page_editBtn_clicked");
  auto edit = services_.instantiate("QKLActivityEditController");
  if (!edit || !navigationController()) return;
  if (auto* holder = dynamic_cast<ActivityRecordHolder*>(edit.get())) holder->setActivity(viewModel_->activity());
  navigationController()->pushViewController(edit, true);
}

// Nothing is sent until the user confirms. The loading overlay then stands until the request
// answers: success hides it and closes the screen a second later, while an error status replaces
// it and the screen stays.
void QKLActivityController::deleteActivity() {
  services_.model.record("activity_page_deleteBtn_clicked");
  std::weak_ptr<bool> alive = alive_;
  auto alert = AlertController::alertController("确认删除该活动？", "删除后，活动同步到班级圈的内容仍会保留", AlertControllerStyle::kAlert);
  alert->addAction({"取消", AlertActionStyle::kCancel, nullptr});
  alert->addAction({"确定", AlertActionStyle::kDefault, [this, alive] {
                      if (alive.expired()) return;
                      if (services_.loading) services_.loading("删除中...");
                      loads_ += viewModel_->deleteActivityWithId(viewModel_->activity()->actId())
                                    .subscribe(
                                        [this, alive](const int64_t&) {
                                          if (services_.hideStatus) services_.hideStatus();
                                          // The timer is bound to the view, so leaving the screen
                                          // within that second drops the pop and does not close
                                          // another screen in its place.
                                          QTimer::singleShot(1000, view(), [this, alive] {
                                            if (alive.expired()) return;
                                            // What this screen presents goes first, then the screen.
                                            if (presentedViewController()) dismissViewController(false);
                                            if (navigationController()) navigationController()->popViewController(true);
                                          });
                                        },
                                        [this, alive](const Error& error) {
                                          if (!alive.expired()) services_.showStatus(false, errorMessage(error));
                                        },
                                        [] {});
                    }});
  presentViewController(alert, true);
}

// Puts a class choice in place of the plain title, once the model knows at least one class. The
// title view is made once; later calls renew its text and its handler.
void QKLActivityController::setUpRangeChoice() {
  if (!viewModel_ || !viewModel_->classInfoList() || viewModel_->classInfoList()->empty()) return;
  std::weak_ptr<bool> alive = alive_;
  if (!titleView_) {
    titleView_ = QKLNavigationTitleView::instantiateWithTitle(QKLActivityViewModel::kWholeActivity, nullptr);
    titleView_->setAccessibleName("活动范围");
    navigationItem()->setTitleView(titleView_);
  }
  if (auto entry = viewModel_->classInfoWithId(viewModel_->selectedClassId())) {
    titleView_->titleLabel()->setText(entry->className_().value_or(""));
  }
  titleView_->setClickedBlock([this, alive](bool up) {
    // Only the tap that opens the choice goes on; the one that closes it has nothing to build.
    if (alive.expired() || !up) return;
    services_.model.record("activity_detail_page_rangeBtn_clicked");
    auto* pop = new QKLSelectedPopView(
        viewModel_->classTitleArray(),
        [this, alive](int64_t index) {
          if (alive.expired()) return;
          services_.model.record("activity_detail_page_rangeBtn_clicked");
          // The position in the list of titles is also the model's index: choosing the third title
          // gives index 2 and the class classInfoForIndex returns for it. A position without a
          // class changes nothing.
          auto entry = viewModel_->classInfoForIndex(static_cast<size_t>(index));
          if (!entry) return;
          viewModel_->setSelectedClassId(entry->classId());
          if (titleView_) titleView_->titleLabel()->setText(entry->className_().value_or(""));
          // Posts of another class are a new list, so the load-more flag is turned off before
          // refresh, just as for a pull.
          viewModel_->setLoadMore(false);
          refresh();
        },
        [this, alive] {
          if (!alive.expired() && titleView_) titleView_->setArrowDown();
        });
    pop->setSelectedIndex(static_cast<int64_t>(viewModel_->classIndexWithId(viewModel_->selectedClassId())));
    pop->show();
  });
}

// The page event started here is ended in viewDidAppear under the same id, so the two strings have
// to stay equal.
void QKLActivityController::viewWillAppear(bool) {
  updateShareButtonStatues();
  if (services_.pageEvent) services_.pageEvent("30201_02");
}

// The input bar is a single shared instance, so it is put away when this screen leaves and does
// not stay up over the next one.
void QKLActivityController::viewWillDisappear(bool) { putCommentBarAway(); }

void QKLActivityController::putCommentBarAway() {
  // Only a bar that is up: its handlers may be another screen's otherwise.
  JSMessageInputView& bar = JSMessageInputView::sharedInstance();
  if (bar.isAddKeyboardObserver()) bar.dismissInputBar();
}

// Turning the model active is what leads to the first pull, through the subscription made in
// viewDidLoad. By now the table has its real place, so the button and a header fitted to another
// width are put right.
void QKLActivityController::viewDidAppear(bool) {
  if (viewModel_) viewModel_->setActive(true);
  if (services_.cancelPageEvent) services_.cancelPageEvent("30201_02");
  if (postButton_) placePostButton();
  // The table places the header at its own width, which keeps the height fitted to another.
  if (activityInfo_ && table_ && headerWidth_ != table_->width()) updateActivityUI();
}

// Runs on each layout pass. updateActivityUI records the width it fitted, so a further pass at
// that width finds nothing to do and the header does not cause layouts without end.
void QKLActivityController::viewDidLayoutSubviews() {
  if (activityInfo_ && table_ && headerWidth_ != table_->width()) updateActivityUI();
}

// Gives null for a section out of range and for a row without a post, so the actions below do
// nothing there.
QKLActivityFeedLayoutManager* QKLActivityController::editableLayoutAt(size_t section) const {
  QKLActivityFeedLayoutManager* layout = layoutAt(section);
  return layout && layout->feed ? layout : nullptr;
}

void QKLActivityController::toggleLike(size_t section) {
  if (auto* layout = editableLayoutAt(section)) layout->likeAction(nullptr);
}

void QKLActivityController::toggleCollect(size_t section) {
  if (auto* layout = editableLayoutAt(section)) layout->collectAction(nullptr);
}

// Asks for more than a like or a collect does: the post also needs a feedId above 0, so one
// without an id cannot be commented on.
void QKLActivityController::commentOnPost(size_t section) {
  if (auto* layout = editableLayoutAt(section); layout && layout->feedId > 0) layout->commentAction();
}

// True when an equal version proves that a row is unchanged, which rebuildLayouts uses to skip
// rows. Row services that bring a feed manager of their own make it false, and then every layout
// takes its row again.
bool QKLActivityController::rowVersionsHold() {
  if (!viewModel_ || !viewModel_->editsAnnounced()) return false;
  if (!rowServices_) rowServices_ = makeRowServices();
  // The rows announce their edits where the model hears them.
  return rowServices_->feeds == services_.model.feeds;
}

void QKLActivityController::rebuildLayouts() {
  // A post shown before keeps its layout manager and with it its heights for the table's width;
  // only a post whose text, photos, comments or folding changed is measured again. The
  // kept managers hold their posts, so no new post can come at a kept one's address.
  const std::vector<ActivityFeedRow>* rows = viewModel_ ? &viewModel_->rows() : nullptr;
  // The sizes are compared first because std::equal reads as many model rows as there are noted
  // ones and would run past a shorter list.
  if (rows && rows->size() == layouts_.size() && shownRows_.size() == layouts_.size() &&
      std::equal(shownRows_.begin(), shownRows_.end(), rows->begin(),
                 [](const ShownRow& shown, const ActivityFeedRow& row) { return row.feed && shown.feed == row.feed.get(); })) {
    // The same posts in the same order: each keeps its manager. A listed post's row the layout
    // took already, while edits are announced, shows what it showed: its layout is not read.
    const bool versionsHold = rowVersionsHold();
    for (size_t i = 0; i < layouts_.size(); ++i) {
      const ActivityFeedRow& row = (*rows)[i];
      // A placeholder row is updated each time, whatever its version, as the version rule holds
      // for listed posts only.
      if (versionsHold && !row.placeholder && shownRows_[i].version == row.version) continue;
      layouts_[i]->updateRow(row);
      shownRows_[i].version = row.version;
    }
    return;
  }
  layouts_ = takeLayouts(0, layouts_.size(), 0, viewModel_ ? viewModel_->rows().size() : 0);
  noteShownRows();
}

// Makes the managers for the model's rows from `rowFrom` up to `rowTo`, reusing those in
// `layouts_` from `from` up to `to` that hold the same post. With A, B, C before and B, D now, B's
// manager is reused, D gets a new one, and A's and C's are dropped. Reused ones are moved out,
// which leaves null entries in `layouts_`; the caller must replace that range before anything
// reads it.
std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> QKLActivityController::takeLayouts(size_t from, size_t to,
                                                                                               size_t rowFrom, size_t rowTo) {
  std::unordered_map<const QKLFeed*, std::shared_ptr<QKLActivityFeedLayoutManager>> kept;
  for (size_t i = from; i < to; ++i) {
    if (layouts_[i]->row().feed) kept.emplace(layouts_[i]->row().feed.get(), std::move(layouts_[i]));
  }
  std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> taken;
  taken.reserve(rowTo - rowFrom);
  for (size_t r = rowFrom; r < rowTo; ++r) {
    const ActivityFeedRow& row = viewModel_->rows()[r];
    std::shared_ptr<QKLActivityFeedLayoutManager> layout;
    if (auto found = row.feed ? kept.find(row.feed.get()) : kept.end(); found != kept.end()) {
      layout = std::move(found->second);
      // A manager serves one row only. A second row of the same post finds nothing here and gets a
      // manager of its own.
      kept.erase(found);
      layout->updateRow(row);
    } else {
      if (!rowServices_) rowServices_ = makeRowServices();
      layout = std::make_shared<QKLActivityFeedLayoutManager>(rowServices_, row);
      layout->setParentController(this);
      layout->delegate = rowsDelegate_;
    }
    taken.push_back(std::move(layout));
  }
  return taken;
}

// The noted post is a bare pointer used for comparison. It stays valid because the manager at the
// same index holds the post, so this must follow each wholesale change of `layouts_`.
void QKLActivityController::noteShownRows() {
  shownRows_.clear();
  shownRows_.reserve(layouts_.size());
  for (const auto& layout : layouts_) shownRows_.push_back({layout->row().feed.get(), layout->row().version});
}

// Replaces only the run between the first `head` and the last `tail` layouts. With 6 layouts, 7
// rows, `head` 2 and `tail` 3, the old index 2 gives way to the rows 2 and 3, and the rest are not
// touched.
void QKLActivityController::spliceLayouts(size_t head, size_t tail) {
  const std::vector<ActivityFeedRow>& rows = viewModel_->rows();
  const size_t oldEnd = layouts_.size() - tail;
  std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> middle = takeLayouts(head, oldEnd, head, rows.size() - tail);
  // Gathered before the insertion below, which moves the managers out of `middle` and leaves null
  // pointers there.
  std::vector<ShownRow> middleRows;
  middleRows.reserve(middle.size());
  for (const auto& layout : middle) middleRows.push_back({layout->row().feed.get(), layout->row().version});
  const auto at = static_cast<std::ptrdiff_t>(head);
  const auto until = static_cast<std::ptrdiff_t>(oldEnd);
  layouts_.erase(layouts_.begin() + at, layouts_.begin() + until);
  layouts_.insert(layouts_.begin() + at, std::make_move_iterator(middle.begin()), std::make_move_iterator(middle.end()));
  shownRows_.erase(shownRows_.begin() + at, shownRows_.begin() + until);
  shownRows_.insert(shownRows_.begin() + at, middleRows.begin(), middleRows.end());
}

// Hands the model's rows to the layouts without telling the table, as long as they are the same
// posts in the same order. If the posts differ after all, it falls back to showChangedRows,
// without a reload for rows that turn out the same.
void QKLActivityController::keepRows() {
  if (!table_ || !viewModel_) return;
  const auto& rows = viewModel_->rows();
  bool same = rows.size() == layouts_.size();
  for (size_t i = 0; same && i < rows.size(); ++i) same = layouts_[i]->row().feed == rows[i].feed;
  if (!same) {
    showChangedRows(false);
    return;
  }
  for (size_t i = 0; i < rows.size(); ++i) layouts_[i]->keepRow(rows[i]);
  // The new versions are noted as well, so that the next comparison does not take these rows for
  // changed.
  noteShownRows();
}

// Brings `layouts_` in line with the model's rows and tells the table as little as will do. `head`
// and `tail` count the posts unchanged at the start and the end; what lies between them is deleted
// and inserted as sections. Where that is not enough, the whole table is reloaded.
void QKLActivityController::showChangedRows(bool reloadWhenSame) {
  if (!table_) return;
  const size_t shownBefore = layouts_.size();
  size_t head = 0;
  size_t tail = 0;
  // Posts that came or went among rows the model kept as they were (an arrival): only the run
  // between them is looked at; the kept rows' layouts stand as they are, measured.
  bool spliced = false;
  if (viewModel_ && shownRows_.size() == layouts_.size()) {
    const std::vector<ActivityFeedRow>& rows = viewModel_->rows();
    // Here a row counts as kept only with the same post and the same version, so its layout can
    // stand without being read.
    std::tie(head, tail) = sameEnds(shownRows_, rows, [](const ShownRow& shown, const ActivityFeedRow& row) {
      return row.feed && shown.feed == row.feed.get() && shown.version == row.version;
    });
    // Only other posts between them are spliced in; rows made again for the same posts (a like)
    // are taken by their layouts below.
    const bool samePosts = rows.size() == layouts_.size() &&
                           std::equal(shownRows_.begin() + static_cast<std::ptrdiff_t>(head),
                                      shownRows_.end() - static_cast<std::ptrdiff_t>(tail),
                                      rows.begin() + static_cast<std::ptrdiff_t>(head),
                                      [](const ShownRow& shown, const ActivityFeedRow& row) { return shown.feed == row.feed.get(); });
    if (head + tail > 0 && !samePosts) {
      spliceLayouts(head, tail);
      spliced = true;
    }
  }
  if (!spliced) {
    std::vector<const QKLFeed*> before;
    before.reserve(layouts_.size());
    // The old order is written down before rebuildLayouts moves the managers about. Versions play
    // no part in the comparison after it, as the layouts have taken the changed rows by then;
    // `hasLayout` tells which of them need measuring.
    for (const auto& layout : layouts_) before.push_back(layout->row().feed.get());
    rebuildLayouts();
    std::tie(head, tail) =
        sameEnds(before, layouts_, [](const QKLFeed* feed, const auto& layout) { return feed == layout->row().feed.get(); });
  }
  // The table asks for the sections while told of the change: the layouts are those just made.
  layoutsFresh_ = true;
  // Lowers the flag on each way out of the method, the early returns included. Left up, it would
  // keep later reloads from taking the model's rows.
  struct Stale {
    bool& fresh;
    ~Stale() { fresh = false; }
  } stale{layoutsFresh_};
  // One new post above 20 gives `head` 0, `tail` 20, `gone` 0 and `came` 1, so section 0 is
  // inserted. Removing the third of 20 gives `head` 2, `tail` 17 and `gone` 1, so section 2 is
  // deleted.
  const size_t gone = shownBefore - head - tail;
  const size_t came = layouts_.size() - head - tail;
  bool measured = true;
  for (size_t i = 0; i < layouts_.size() && measured && !spliced; ++i) {
    // A kept post that lost its measurement may have another height now, which inserting and
    // deleting other sections would not show. A spliced list needs no look, since its kept rows
    // matched by version.
    if (i < head || i >= head + came) measured = layouts_[i]->hasLayout;
  }
  if (gone == 0 && came == 0 && measured) {
    if (reloadWhenSame) table_->reloadData();
    return;
  }
  // With no post kept at either end, single section changes would replace the whole list anyway.
  if (!measured || head + tail == 0) {
    table_->reloadData();
    return;
  }
  auto sections = [](size_t from, size_t count) {
    std::vector<int> indexes;
    for (size_t i = 0; i < count; ++i) indexes.push_back(static_cast<int>(from + i));
    return indexes;
  };
  // Both runs start at `head`: the deleted indexes count in the old list, the inserted ones in the
  // new. They go in one update, so the table sees one change from the old count to the new.
  table_->beginUpdates();
  if (gone > 0) table_->deleteSections(sections(head, gone), TableViewRowAnimation::kNone);
  if (came > 0) table_->insertSections(sections(head, came), TableViewRowAnimation::kNone);
  table_->endUpdates();
}

// Gives null past the end. A negative section turns into a very large size_t in the callers' casts
// and so lands there too.
QKLActivityFeedLayoutManager* QKLActivityController::layoutAt(size_t section) const {
  return section < layouts_.size() ? layouts_[section].get() : nullptr;
}

int QKLActivityController::numberOfSections(TableView&) {
  // Every reload takes the posts as they stand; only changed ones are measured again.
  if (!layoutsFresh_) rebuildLayouts();
  return static_cast<int>(layouts_.size());
}

// The sizing callbacks each call this first, so it does not matter which the table asks first.
// Rows measured at 375 are measured again when the table is 414 wide; otherwise a call costs two
// comparisons.
void QKLActivityController::layOut(QKLActivityFeedLayoutManager& layout, TableView& table) {
  // A new width measures the rows again; rows measured for this width are read as they stand.
  if (layout.hasLayout && layout.measuredWidth != table.width()) layout.hasLayout = false;
  if (!layout.hasLayout) layout.layoutWithContainer(&table);
}

int QKLActivityController::numberOfRows(TableView& table, int section) {
  QKLActivityFeedLayoutManager* layout = layoutAt(static_cast<size_t>(section));
  if (!layout) return 0;
  layOut(*layout, table);
  // The qualified call goes to FeedRowLayout's own rowCount without virtual dispatch, as does the
  // height call in heightsForRows.
  return static_cast<int>(layout->FeedRowLayout::rowCount());
}

// The identifier and the filling come from the same layout, so the cell taken from the table is of
// the kind that configCell is about to fill.
TableViewCell* QKLActivityController::cellForRow(TableView& table, const IndexPath& indexPath) {
  QKLActivityFeedLayoutManager* layout = layoutAt(static_cast<size_t>(indexPath.section));
  auto* cell = table.dequeueReusableCell(layout->identifierForRow(indexPath.row));
  layout->configCell(cell, indexPath.row, &table);
  return cell;
}

double QKLActivityController::heightForRow(TableView& table, const IndexPath& indexPath) {
  QKLActivityFeedLayoutManager* layout = layoutAt(static_cast<size_t>(indexPath.section));
  if (!layout) return 0;
  layOut(*layout, table);
  return layout->heightForRow(indexPath.row);
}

// Gives a whole section's heights in one call, with one layout check for all of its rows. For a
// section that does not exist the span is filled with zeros, so the table does not read values
// left from before.
void QKLActivityController::heightsForRows(TableView& table, int section, std::span<double> heights) {
  QKLActivityFeedLayoutManager* layout = layoutAt(static_cast<size_t>(section));
  if (!layout) {
    std::fill(heights.begin(), heights.end(), 0.0);
    return;
  }
  layOut(*layout, table);
  for (size_t row = 0; row < heights.size(); ++row) heights[row] = layout->FeedRowLayout::heightForRow(static_cast<int64_t>(row));
}

// The selection is cleared at once, as a tap on a row is an action here and not a lasting choice.
void QKLActivityController::didSelectRow(TableView& table, const IndexPath& indexPath) {
  table.deselectRow(indexPath, true);
  tapComment(static_cast<size_t>(indexPath.section), indexPath.row);
}

// Carries out a tap on a post's row, from the table or from a direct call. A section out of range
// is ignored, and the row services are made on first use, as in takeLayouts.
void QKLActivityController::tapComment(size_t section, int64_t row) {
  if (section >= layouts_.size() || !table_) return;
  if (!rowServices_) rowServices_ = makeRowServices();
  feedRowTapped(*this, *table_, layouts_[section], row, *rowServices_, viewModel_);
}

}  // namespace qkl
