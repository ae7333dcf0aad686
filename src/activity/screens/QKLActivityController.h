#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYCONTROLLER_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYCONTROLLER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <QPointer>

#include "activity/QKLActivityViewModel.h"
#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/QKLActivityFeedLayoutManager.h"
#include "activity/screens/QKLActivityInfoView.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "ui/Button.h"
#include "common/RouteValue.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class Button;
class QKLActivityInfoView;
class QKLNavigationTitleView;

// One activity: its header, its new and hot posts, the class range in the navigation bar, the
// floating join button that opens the post writer for it while it runs and the user may take
// part, the share item and, for its author, edit and delete. Opened with a record (the list,
// the statistics) or by link with "activityId" only. It shows one record, its view model's:
// until the first load answers there is no join button, share or more item.
// Main thread only.
class QKLActivityController : public ViewController,
                              public FeedActionHost,
                              public TableViewDataSource,
                              public TableViewDelegate,
                              public RouteTarget,
                              public ActivityRecordHolder {
 public:
  static constexpr const char* kNoPosts = "还没有活动动态哦";
  static constexpr const char* kWriterClass = "ClassCircleWriteViewController";

  explicit QKLActivityController(ActivityScreenServices services) : services_(std::move(services)) {}
  // Opened on a model that has loaded already, with the post rows measured for it before (another
  // detail of the same activity): the rows of posts that are still the same are not measured again.
  QKLActivityController(ActivityScreenServices services, std::shared_ptr<QKLActivityViewModel> model,
                        std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> layouts);
  ~QKLActivityController() override;

  void setActivity(std::shared_ptr<QKLAmusement> activity) override { activity_ = std::move(activity); }
  // Only "activityId" is taken from a link.
  void setRouteValue(const std::string& name, const RouteValue& value) override;
  int64_t activityId() const { return activityId_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  // A new width lays the header out again.
  void viewDidLayoutSubviews() override;
  // Leaving puts the comment bar away.
  void viewWillDisappear(bool animated) override;

  void refresh();
  void fetchActivity();
  void shareAction();
  void showMoreMenu();
  void editActivity();
  // Asks, then deletes.
  void deleteActivity();
  void openWriter();
  // A post row's like, collect and comment buttons, as a tap runs them.
  void toggleLike(size_t section);
  void toggleCollect(size_t section);
  void commentOnPost(size_t section);
  // Puts the class range into the navigation bar once the classes are known (half a second after
  // they change).
  void setUpRangeChoice();

  TableView* tableView() const { return table_; }
  QKLActivityInfoView* activityInfo() const { return activityInfo_; }
  Button* postButton() const { return postButton_; }
  const std::shared_ptr<QKLActivityViewModel>& viewModel() const { return viewModel_; }

  // A tap on a post's row: a comment is answered, or deleted after asking when it is the user's
  // own; the more-comments row unfolds them.
  void tapComment(size_t section, int64_t row);
  // Puts the comment bar away when it is up; what it holds is kept as the draft of its post or
  // comment.
  void putCommentBarAway();
  QKLActivityFeedLayoutManager* layoutAt(size_t section) const;
  const std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>>& layouts() const { return layouts_; }

  FeedActionViewModel* feedActionViewModel() override { return viewModel_.get(); }

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  void heightsForRows(TableView& table, int section, std::span<double> heights) override;
  void didScroll(TableView& table) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void updateActivityUI();
  void updateShareButtonStatues();
  void addRightNavigationItems();
  void addPostButton();
  void placePostButton();
  void showNoPostsTip();
  void afterFeedsChanged();
  void rebuildLayouts();
  // Whether a row the model did not make again shows its post as the layout that took it last:
  // the model hears every in-place edit of a post the rows make.
  bool rowVersionsHold();
  // The layouts of the rows between the first `head` and the last `tail`, which show what they
  // showed: kept ones taken again, the others made. The kept rows' layouts are not read.
  void spliceLayouts(size_t head, size_t tail);
  void noteShownRows();
  // Layouts for the model's rows [rowFrom, rowTo): those of layouts_[from, to) showing one of
  // those posts taken (filled with its row again), made for the others. Empties that range.
  std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> takeLayouts(size_t from, size_t to, size_t rowFrom, size_t rowTo);
  // Brings the layouts to the model's rows and tells the table what differs: a run of posts
  // removed and one added among the same posts, when no kept post needs measuring again, moves
  // the others; the same posts change nothing (`reloadWhenSame`: reload them, for posts edited
  // in place); anything else reloads the table.
  void showChangedRows(bool reloadWhenSame);
  // The same posts' rows, after a load of the activity: flags taken, nothing shown anew.
  void keepRows();
  class RowsDelegate;
  std::shared_ptr<FeedLayoutManagerDelegate> makeRowsDelegate();
  // The shared rows' services: the screen's, completed from the activity's model.
  std::shared_ptr<const FeedRowServices> makeRowServices();
  QKLActivityFeedLayoutManager* editableLayoutAt(size_t section) const;
  // The post's rows for the table's width.
  static void layOut(QKLActivityFeedLayoutManager& layout, TableView& table);

  ActivityScreenServices services_;
  std::shared_ptr<QKLAmusement> activity_;
  int64_t activityId_ = 0;
  std::shared_ptr<QKLActivityViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QKLActivityInfoView> activityInfo_;
  QPointer<Button> postButton_;
  // The floating button's distance from the bottom of the list.
  static constexpr int kPostButtonMargin = 20;
  QPointer<QKLNavigationTitleView> titleView_;
  std::shared_ptr<void> shareController_;
  std::vector<std::shared_ptr<QKLActivityFeedLayoutManager>> layouts_;
  // The post and row version each layout last took, beside the layouts: comparing them with the
  // model's rows reads no layout.
  struct ShownRow {
    const QKLFeed* feed = nullptr;
    uint64_t version = 0;
  };
  std::vector<ShownRow> shownRows_;
  // The width the header's height was last fitted to.
  double headerWidth_ = -1;
  // The record, user and width the header, join button and bar items were last made for by a
  // load of the activity; cleared when anything else makes one of them again.
  std::string shownRecord_;
  bool update_ = false;
  // While showChangedRows() tells the table of the layouts it has just made.
  bool layoutsFresh_ = false;
  bool refreshed_ = false;
  ScopedDisposable following_;
  ScopedDisposable loads_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Made after alive_, which they follow.
  std::shared_ptr<FeedLayoutManagerDelegate> rowsDelegate_ = makeRowsDelegate();
  std::shared_ptr<const FeedRowServices> rowServices_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYCONTROLLER_H_
