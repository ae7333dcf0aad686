#ifndef QKL_COMMON_FEEDROWLAYOUT_H_
#define QKL_COMMON_FEEDROWLAYOUT_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/LayoutContainer.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

class TextMeasurer;

// What the rows of one post are measured against: the table's width and its padding and
// margins, and the positions and sizes read from the template cells (points).
struct FeedLayoutMetrics {
  const TextMeasurer* measurer = nullptr;
  double width = 0;
  double padding = 0;
  double leftMargin = 0;
  double rightMargin = 0;
  // The text-head cell: its title label's font size and top.
  double summaryTitleFontSize = 15;
  double summaryTitleY = 0;
  // The one-photo head cell: its title label's top.
  double singlePhotoTitleY = 0;
  // The several-photos head cell: its title label's top and its avatar's bottom edge.
  double treblePhotoTitleY = 0;
  double treblePhotoAvatarBottom = 0;
  // The like and comment cells: their margin, and their content width less their label's width.
  double likeMargin = 0;
  double likeLabelInset = 0;
  double commentMargin = 0;
  double commentLabelInset = 0;
};

// The content of a comment row: the first one carries the comment icon.
struct FeedCommentRow {
  bool showIcon = false;
  std::shared_ptr<QKLLinkText> text;
};

// The rows of one class-circle post, without the widgets: the like line and comment texts, the
// choice of rows and their heights. The owner fills the fields, calls createLikeLayout() and
// createCommentLayout(), then layoutWithMetrics(); the rows are computed once until `hasLayout`
// is cleared. Identifiers are the cells' class names. Main thread only (it marks the feed).
class FeedRowLayout {
 public:
  static constexpr int kFoldedSummaryLines = 6;

  virtual ~FeedRowLayout() = default;

  // The rows, whether they are computed and for which container width (-1: never): what a table
  // reads of every post when it places the rows, kept together at the object's head.
  std::vector<LayoutContainer> containers;
  bool hasLayout = false;
  double measuredWidth = -1;
  std::shared_ptr<QKLFeed> feed;
  std::shared_ptr<QKLLinkText> title;
  std::shared_ptr<QKLLinkText> subTitle;
  std::optional<std::string> avatarURL;
  std::shared_ptr<QKLLinkText> summary;
  std::vector<std::string> photos;
  std::shared_ptr<QKLLinkText> likeList;
  std::optional<std::vector<std::shared_ptr<QKLLinkText>>> commentList;
  std::string timeString;
  bool isLiked = false;
  bool isCollected = false;
  bool isMine = false;
  int64_t feedId = 0;
  int64_t commentOffset = 0;
  bool showAllComment = false;
  bool showAllSummary = false;
  bool showAllLikes = true;
  bool canEditFeed = true;
  bool canViewUserInfo = true;
  int64_t maxShowCommentCount = 20;
  int64_t maxShowlikeCount = 3;
  bool sendFailed = false;

  // The like line from the feed's likers; none when it has none.
  void createLikeLayout();
  // One text per comment: author, "回复" and the answered user when there is one, "：", the
  // comment's text with its links found again in the text (the server's are not followed).
  // The same comments (the same objects, in the same order: a comment is made whole before it
  // is listed) keep the texts made last time.
  void createCommentLayout();

  // Computes the rows once; does nothing while `hasLayout` is set.
  void layoutWithMetrics(const FeedLayoutMetrics& metrics);

  int64_t rowCount() const { return static_cast<int64_t>(containers.size()); }
  std::string identifierForRow(int64_t row) const;
  double heightForRow(int64_t row) const;

  // The feed's scope line as the rows may show it: only its http(s) and "qkl://" links kept.
  static std::shared_ptr<QKLLinkText> safeScope(const QKLLinkText* scope);
  // The photo side: a third of the width inside the margins and two gaps.
  static double photoSide(const FeedLayoutMetrics& metrics);

  // The rows in their order: the head rows, the photos, the shared link of a link post, the
  // actions, the likes, the comments and the footer.
  void layoutRows(const FeedLayoutMetrics& metrics);
  // The rows before the photos: the class circle's author line shares its row with the text or
  // the first photos unless there is a scope line. A screen that heads a post otherwise
  // replaces it.
  virtual void layoutHeadRows(const FeedLayoutMetrics& metrics);

  // The layout steps, each appending rows; subclasses call them from their own layout.
  void layoutUserInfo(const FeedLayoutMetrics& metrics);
  void layoutSummaryFeed(const FeedLayoutMetrics& metrics);
  void layoutSummary(const FeedLayoutMetrics& metrics);
  void layoutSinglePhotoFeed(const FeedLayoutMetrics& metrics);
  void layoutMutiPhotoFeed(const FeedLayoutMetrics& metrics);
  virtual void layoutPhotos(const FeedLayoutMetrics& metrics);
  void layoutShare(const FeedLayoutMetrics& metrics);
  void layoutAction(const FeedLayoutMetrics& metrics);
  void layoutLikeList(const FeedLayoutMetrics& metrics);
  void layoutComment(const FeedLayoutMetrics& metrics);
  void layoutFooter(const FeedLayoutMetrics& metrics);

 protected:
  // The index in `photos` of the first photo not yet placed in a row.
  int64_t photoOffset_ = 0;

 private:
  // Measures the text with the folded line limit unless the whole text is asked for, and marks
  // the feed when the limit cut it.
  double measureSummary(const FeedLayoutMetrics& metrics, double width);
  void appendFullSummaryRow();
  bool hasLikesOrComments() const;
  // The next photos of a row: three, or two when the post has exactly four.
  std::vector<std::string> nextPhotoRow();

  // A text's height as the last layout measured it.
  struct MeasuredText {
    std::shared_ptr<QKLLinkText> text;
    double height = 0;
    int lines = 0;
    bool cut = false;
  };
  // The height of `text` in the body (or the smaller like and comment) style, measured only when
  // the text or the metrics differ from what `memo` holds.
  double measureOnce(MeasuredText& memo, const FeedLayoutMetrics& metrics, const std::shared_ptr<QKLLinkText>& text,
                     bool body, double width, int lines = 0, bool* cut = nullptr);
  // Whether the last layout was made with these metrics, so its heights hold.
  bool sameMetrics(const FeedLayoutMetrics& metrics) const;

  bool summaryCut_ = false;
  // What the last layout measured, so that a layout again (a like, a comment) measures only
  // the texts that changed. The comments' heights are read from the rows that layout made.
  MeasuredText title_, summary_, likes_;
  struct {
    const TextMeasurer* measurer = nullptr;
    double width = -1, leftMargin = 0, rightMargin = 0, likeLabelInset = 0, commentLabelInset = 0, commentMargin = 0;
  } measuredWith_;
  const std::vector<LayoutContainer>* previousRows_ = nullptr;
  // The comments commentList was made from (held, so that no new comment can come at the
  // address of one of them), and with which right to see their authors.
  std::vector<std::shared_ptr<QKLComment>> commentsMade_;
  bool commentsMadeViewing_ = false;
  int64_t previousCommentOffset_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_FEEDROWLAYOUT_H_
