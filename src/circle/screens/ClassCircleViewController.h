#ifndef QKL_CIRCLE_SCREENS_CLASSCIRCLEVIEWCONTROLLER_H_
#define QKL_CIRCLE_SCREENS_CLASSCIRCLEVIEWCONTROLLER_H_

#include <unordered_map>
#include <memory>
#include <optional>

#include "circle/ClassCircleViewModel.h"
#include "circle/screens/CircleScreenServices.h"
#include "circle/screens/FeedTableController.h"
#include "common/screens/BannerStrip.h"
#include "foundation/Disposable.h"

namespace qkl {

class NewMessageLayoutManager;
class UserDefaults;
class QKLTopicCollectionView;

// The class-circle tab: a header with the activity banner and the topic grid, the circle's posts
// with pull-to-refresh and load-more, the unread row leading to the user's feed messages, replies
// to comments through the shared comment bar, and the "发布" button that opens the writer.
// Main thread only.
class ClassCircleViewController : public FeedTableController {
 public:
  explicit ClassCircleViewController(CircleScreenServices services);
  ~ClassCircleViewController() override;

  const std::shared_ptr<ClassCircleViewModel>& viewModel() const { return viewModel_; }
  FeedActionViewModel* feedActionViewModel() override { return viewModel_.get(); }

  // Opens the writer for the class circle.
  void openWriter();
  // Starts a fresh load as a pull does.
  void refresh();
  // The one-time guide shown when the user first collects a post from the class-circle tab: it
  // points at the last tab (where the user's album is), over the tab-bar controller. Other hosts
  // show nothing. Returns whether it showed.
  static bool showCollectionGuide(ViewController& host, UserDefaults& defaults);

  // Reloads the header's banners and topics (not the posts).
  void updateActivity();

  QWidget* headerView() const { return headerView_; }
  QWidget* bannerView() const { return banner_.view; }
  QKLTopicCollectionView* topicsView() const { return topicsView_; }
  // The header's height for the table's width: the banner (width x 400 / 1080, rounded down,
  // when it holds a banner), the topic grid and 38 points around them.
  double headerHeight() const;

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void fetch();
  void fetchEnded();
  void rebuild(const std::shared_ptr<QKLFeed>& changed);
  // When the rows list the posts shown, in their order: fills the rows of `changed` again and
  // tells the table about those only. False (nothing done) otherwise.
  bool refillInPlace(const std::shared_ptr<QKLFeed>& changed);
  void showEmptyOrRows(bool withImage);
  void push(std::shared_ptr<ViewController> screen);
  void buildHeader();
  // Lays the header out on the next turn of the main queue.
  void updateHeaderViewUI();
  void layoutHeader();

  const CircleScreenServices services_;
  std::shared_ptr<ClassCircleViewModel> viewModel_;
  // The rows of each post, kept while the post is listed so that only changed posts are
  // measured again.
  std::unordered_map<const QKLFeed*, std::shared_ptr<FeedLayoutManager>> feedLayouts_;
  // What each shown section shows (its post, or the unread layout) and its failed mark, beside
  // the layouts: finding the run a change touched reads no layout.
  struct ShownRow {
    const void* what = nullptr;
    bool sendFailed = false;
  };
  std::vector<ShownRow> shownRows_;
  std::shared_ptr<NewMessageLayoutManager> unreadLayout_;
  // The model's list revision the shown rows were last made or checked against: while it holds,
  // the listed posts' rows are the ones shown and only the head rows need checking.
  std::optional<uint64_t> shownRevision_;
  bool update_ = false;
  // Owned by the table once set as its header.
  QWidget* headerView_ = nullptr;
  BannerStrip banner_;
  QKLTopicCollectionView* topicsView_ = nullptr;
  double topicsViewHeight_ = 0;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  ScopedDisposable subscriptions_;
  ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_CLASSCIRCLEVIEWCONTROLLER_H_
