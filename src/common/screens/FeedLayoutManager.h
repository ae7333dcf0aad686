#ifndef QKL_COMMON_SCREENS_FEEDLAYOUTMANAGER_H_
#define QKL_COMMON_SCREENS_FEEDLAYOUTMANAGER_H_

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/FeedActionViewModel.h"
#include "common/FeedRowLayout.h"
#include "common/CellLayout.h"

class DraftManager;
class QKLFeedManager;
class QKLUserInfo;

namespace qkl {

class Button;
class QKLFeedActionCell;
class QKLFeedHeadCell;
class QKLFeedImageView;
class TextMeasurer;

// What a screen that hosts feed rows offers them: the view model that sends the feed requests.
class FeedActionHost {
 public:
  virtual ~FeedActionHost() = default;
  virtual FeedActionViewModel* feedActionViewModel() = 0;
};

// The services of the feed rows, from the hosting screen. Missing ones leave their part out.
struct FeedRowServices {
  std::shared_ptr<QKLFeedManager> feeds;          // the feed channels
  DraftManager* drafts = nullptr;                  // comment drafts
  std::function<int64_t()> loginUserId;            // the signed-in user
  // The signed-in user's record, named in the user's likes and comments; none: the profile's.
  std::function<std::shared_ptr<QKLUserInfo>()> loginUser;
  std::function<void(const std::string& uuid)> resendFakeFeed;
  std::function<void(const std::string& uuid)> removePostFeedTask;
  std::function<void(const std::string& url)> openURL;
  // Shown once when the user first collects from the class circle.
  std::function<void(ViewController& host)> collectionGuide;
  // The configured image, avatar and storage hosts ("host[:port]"), and where posts stage photos.
  std::vector<std::string> trustedPhotoHosts;
  std::filesystem::path stagingFolder;
  std::shared_ptr<const TextMeasurer> measurer;
};

// The rows of one post in a feed table: FeedRowLayout's rows measured against the table and
// its cells' design, the cells filled from the post, and the row buttons' actions (like,
// comment, collect, delete, resend, full text, shared link), which change what the user sees
// at once, hand the request to the hosting screen's view model and announce the feed on the
// feed channels.
// Main thread only.
// Made with std::make_shared: the buttons and the shared comment bar hold the manager weakly.
class FeedLayoutManager : public FeedRowLayout, public CellLayout, public std::enable_shared_from_this<FeedLayoutManager> {
 public:
  explicit FeedLayoutManager(std::shared_ptr<const FeedRowServices> services);

  // Fills the fields from `feed` as the class-circle screens show a post; `withScope` shows the
  // visibility line.
  void fillWithFeed(std::shared_ptr<QKLFeed> feed, bool withScope);

  // CellLayout
  int64_t rowCount() const override { return FeedRowLayout::rowCount(); }
  std::string identifierForRow(int64_t row) const override { return FeedRowLayout::identifierForRow(row); }
  double heightForRow(int64_t row) const override { return FeedRowLayout::heightForRow(row); }
  void configCell(TableViewCell* cell, int64_t row, TableView* tableView) override;
  void layoutWithContainer(QWidget* container) override;
  ViewController* parentController() const override { return parent_.lock().get(); }
  void setParentController(ViewController* controller) override;

  // What each row shows, as configCell() fills its cell, one text per row: two rows of equal
  // texts look the same, so a change of the post leaves their cells alone. The action row's
  // text is never equal to another (its buttons are changed in place before the post is
  // announced): it is always filled again.
  std::vector<std::string> rowLooks() const;
  // Whether configCell() sets everything the row's cell shows (the action row, the like line, a
  // comment), so that the cell the row showed may be filled again as it stands, not prepared for
  // reuse first: only what changed is then repainted.
  bool fillsWholeCell(int64_t row) const;

  // The metrics of a table `width` wide with the feed cells' design.
  FeedLayoutMetrics metricsForWidth(double width, double padding, double leftMargin, double rightMargin) const;

  std::weak_ptr<FeedLayoutManagerDelegate> delegate;

  // The actions, as the buttons run them (tests call them too).
  void likeAction(Button* likeButton);
  void commentAction();
  void collectAction(Button* collectButton);
  void deleteAction();
  void resendAction(QKLFeedActionCell* cell);
  void fullSummaryAction();
  void shareAction();
  // Deletes the comment (stored: id above 0) from the post without asking, and announces the
  // post; the comment menu's "删除".
  void deleteComment(const std::shared_ptr<QKLComment>& comment);
  // With `canEditFeed` NO: shows why the user may not act on the post, and says YES.
  bool refused();
  // Appends the signed-in user's comment (not stored yet) answering `reply` (or nobody), and
  // returns it.
  static std::shared_ptr<QKLComment> addOwnComment(const FeedRowServices& services, const std::shared_ptr<QKLFeed>& feed,
                                                   const std::string& text, std::shared_ptr<QKLUserInfo> reply);

 private:
  FeedActionViewModel* viewModel() const;
  void announce(bool deleted);
  void fillHead(QKLFeedHeadCell& cell);
  void fillPhoto(QKLFeedImageView& view, const std::string& url, bool keepImage);

  std::shared_ptr<const FeedRowServices> services_;
  std::weak_ptr<ViewController> parent_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FEEDLAYOUTMANAGER_H_
