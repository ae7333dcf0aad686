#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYFEEDLAYOUTMANAGER_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYFEEDLAYOUTMANAGER_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "activity/QKLActivityViewModel.h"
#include "common/screens/FeedLayoutManager.h"

class QKLComment;
class QKLUserInfo;

namespace qkl {

// The table rows of one activity post, on the rows and cells every screen listing posts shares:
// the author's line on a row of its own with the text under it for every post, the photos across
// the table's whole width (one square photo, rows of two for two and four photos, else of
// three), the shared link of a link post, the action row, the like line (three names at most,
// then "等N人", none of them opening the user), at most 50 comments while folded and the footer.
// The actions are the shared rows' own.
// The row it was made from is kept: a row given again for the same post is measured again only
// when what the heights come from differs (its text, photos, likers, comments or shared link).
// Main thread only; made with std::make_shared.
class QKLActivityFeedLayoutManager : public FeedLayoutManager {
 public:
  static constexpr int64_t kMaxShowCommentCount = 50;

  QKLActivityFeedLayoutManager(std::shared_ptr<const FeedRowServices> services, ActivityFeedRow row);

  const ActivityFeedRow& row() const { return row_; }
  // The row as the post stands now (the screen edits posts in place).
  void updateRow(ActivityFeedRow row);
  // The same post's row made again with its heights standing (the read-only flag after the
  // activity loaded again). Compared first: most of the time nothing changed.
  void keepRow(const ActivityFeedRow& row);
  // The comment a row shows; none for the other rows.
  std::shared_ptr<QKLComment> commentForRow(int64_t row) const;
  bool isMoreCommentRow(int64_t row) const { return identifierForRow(row) == "QKLMoreCommentCell"; }

  void configCell(TableViewCell* cell, int64_t row, TableView* tableView) override;

  // How many posts were laid out so far, all managers together (tests and benchmarks).
  static int64_t measureCount() { return measureCount_; }

 protected:
  void layoutHeadRows(const FeedLayoutMetrics& metrics) override;
  void layoutPhotos(const FeedLayoutMetrics& metrics) override;

 private:
  // What a post's heights come from. The pointers are held, so a freed comment's address coming
  // back for a new one cannot pass for the old one.
  struct Measured {
    std::string text;
    // A post's photo list is replaced, never edited in place: the same list holds the same photos.
    std::shared_ptr<std::vector<std::string>> photos;
    std::vector<std::shared_ptr<QKLComment>> comments;
    std::vector<std::shared_ptr<QKLUserInfo>> likers;
    bool sharesLink = false;
    bool matches(const ActivityFeedRow& row) const;
  };
  static Measured measuredOf(const ActivityFeedRow& row);
  // The shared rows' fields from the row.
  void fill();

  static inline int64_t measureCount_ = 0;
  ActivityFeedRow row_;
  Measured measured_;
  double photoPadding_ = 0;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYFEEDLAYOUTMANAGER_H_
