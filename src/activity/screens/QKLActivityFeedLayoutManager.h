#ifndef QKL_ACTIVITY_SCREENS_QKLACTIVITYFEEDLAYOUTMANAGER_H_
#define QKL_ACTIVITY_SCREENS_QKLACTIVITYFEEDLAYOUTMANAGER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activity/QKLActivityViewModel.h"
#include "common/CellLayout.h"
#include "common/screens/RowEditMenu.h"
#include "ui/DrawnText.h"
#include "ui/TableViewCell.h"

class QKLComment;
class QKLUserInfo;

namespace qkl {

class Label;

// One comment under an activity post: "name: text", or "name 回复 name: text" for a reply. Its
// edit menu (the context menu) offers "复制" and, for the signed-in user's own comment, "删除".
class QKLActivityCommentCell : public TableViewCell, public RowEditMenuCell {
 public:
  using MenuAction = RowEditAction;
  static constexpr const char* kIdentifier = "QKLCommentCell";
  QKLActivityCommentCell();
  // `rowHeight`, when known (heightFor at this width), spares measuring the text again.
  void configWithComment(const QKLComment& comment, double width, double rowHeight = -1);
  static std::string textOf(const QKLComment& comment);
  static double heightFor(const QKLComment& comment, double width);
  // The comment's text, painted by the cell (its accessible name), and where.
  const DrawnText& label() const { return label_; }
  QRect labelFrame() const { return labelFrame_; }
  void prepareForReuse() override;

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawnText label_;
  QRect labelFrame_;
};

// Folds or unfolds the comments of a post that has more than are shown.
class QKLActivityMoreCommentCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLMoreCommentCell";
  QKLActivityMoreCommentCell();
  void configWith(bool showAll, size_t total, double width);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawnText label_;
  QRect labelFrame_;
};

// The table rows of one activity post: the post itself (author, text, the activity's photo rows,
// like, comment and collect), then its comments (at most 50 while folded) and, when there are
// more, the row that unfolds them. Heights are computed once per width and kept until the post
// changes (its text, photos or comments, given again through updateRow, or its comments
// unfolded or folded) or the computed flag is cleared.
// Main thread only.
class QKLActivityFeedLayoutManager : public CellLayout {
 public:
  static constexpr int64_t kMaxShowCommentCount = 50;

  explicit QKLActivityFeedLayoutManager(ActivityFeedRow row) : row_(std::move(row)), measured_(measuredOf(row_)) {}

  int64_t rowCount() const override;
  std::string identifierForRow(int64_t row) const override;
  void configCell(TableViewCell* cell, int64_t row, TableView* tableView) override;
  double heightForRow(int64_t row) const override;
  void layoutWithContainer(QWidget* container) override;
  ViewController* parentController() const override { return parent_; }
  void setParentController(ViewController* controller) override { parent_ = controller; }

  const ActivityFeedRow& row() const { return row_; }
  // The first comment row.
  static constexpr int64_t commentOffset() { return 1; }
  // The comment a row shows; none for the post and the fold row.
  std::shared_ptr<QKLComment> commentForRow(int64_t row) const;
  bool isMoreCommentRow(int64_t row) const;
  bool showAllComment() const { return showAllComment_; }
  void setShowAllComment(bool all) {
    if (all != showAllComment_) hasLayout_ = false;
    showAllComment_ = all;
  }
  void setHasLayout(bool hasLayout) { hasLayout_ = hasLayout; }
  bool hasLayout() const { return hasLayout_; }
  // The row as the post stands now (the screen edits posts in place): its heights are kept
  // unless what they are measured from differs from the last time.
  void updateRow(ActivityFeedRow row);
  // The row's flags and texts taken again for the same post, whose heights stand (the read-only
  // flag after the activity loaded again).
  // Compared first: most of the time nothing changed, and a copy of every row of a long list
  // costs more than comparing it.
  void keepRow(const ActivityFeedRow& row) {
    if (!(row == row_)) row_ = row;
  }
  // How many posts were measured so far, all managers together (tests and benchmarks).
  static int64_t measureCount() { return measureCount_; }

 private:
  // What a post's heights are measured from. The pointers are held, so a freed comment's address
  // coming back for a new one cannot pass for the old one.
  struct Measured {
    std::string text;
    // The post's own list: a post's photo list is replaced, never edited in place, so the
    // same list holds the same photos.
    std::shared_ptr<std::vector<std::string>> photos;
    std::vector<std::shared_ptr<QKLComment>> comments;
    // The likers (the like line's height), held as the comments are.
    std::vector<std::shared_ptr<QKLUserInfo>> likers;
    bool sharesLink = false;
    // Whether `row` is what these were taken from, without copying it.
    bool matches(const ActivityFeedRow& row) const;
  };
  static Measured measuredOf(const ActivityFeedRow& row);
  size_t commentTotal() const;
  size_t shownComments() const;

  static inline int64_t measureCount_ = 0;
  ActivityFeedRow row_;
  Measured measured_;
  ViewController* parent_ = nullptr;
  bool showAllComment_ = false;
  bool hasLayout_ = false;
  double width_ = 0;
  std::vector<double> heights_;
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_QKLACTIVITYFEEDLAYOUTMANAGER_H_
