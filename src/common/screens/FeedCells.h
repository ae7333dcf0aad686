#ifndef QKL_COMMON_SCREENS_FEEDCELLS_H_
#define QKL_COMMON_SCREENS_FEEDCELLS_H_

#include <string>
#include <vector>

#include "common/screens/QKLLinkedText.h"
#include "common/screens/QKLTouchedImageView.h"
#include "common/screens/RowEditMenu.h"
#include "ui/AccessibleLinks.h"
#include "ui/DrawnText.h"
#include "ui/TableViewCell.h"

namespace qkl {

class Button;
class ImageView;
class Label;
class QKLAttributedLabel;
class QKLAvatar;
class QKLControl;

// Where the feed cells put their views (points); the row heights are measured against these.
namespace feedcell {
inline constexpr double kPadding = 10;
inline constexpr double kLeftMargin = 60;
inline constexpr double kRightMargin = 10;
inline constexpr double kAvatarSide = 40;
inline constexpr double kTitleY = 10;
inline constexpr double kTitleFontSize = 15;
// The like and comment boxes: their margin, and how much narrower their label is than the table.
inline constexpr double kLikeMargin = 5;
inline constexpr double kCommentMargin = 4;
inline constexpr double kLabelInset = kLeftMargin + kRightMargin + 16;
}  // namespace feedcell

// A photo of a post: a tap opens the browser over the post's photos, from the thumbnails of
// every photo row of the post (its table section) that is on screen.
class QKLFeedImageView : public QKLTouchedImageView {
  Q_OBJECT

 public:
  explicit QKLFeedImageView(QWidget* parent = nullptr);
  // In row order, the views of this class in the section's rows whose cells show photos.
  std::vector<QKLTouchedImageView*> findSectionImageViews() const override;
};

// The feed cells hold their views themselves, without a content view (they have no
// accessory), and paint what no one taps: times, tags, counts and the grey boxes.

// The head of a post: avatar, author, time and role tag. Subclasses add the text or photos.
class QKLFeedHeadCell : public TableViewCell {
 public:
  explicit QKLFeedHeadCell(std::string identifier);
  QKLAvatar* avatar() const { return avatar_; }
  QKLAttributedLabel* title() const { return title_; }
  void setTime(const std::string& time);
  const QString& time() const { return time_.text(); }
  // The author's role tag, framed after the name (none when empty).
  void setRoleTag(const std::string& tag);
  const QString& roleTag() const { return role_.text(); }
  // Where the tag's frame is drawn (empty without a tag).
  QRectF roleFrame() const;
  QStringList drawnTexts() const override;
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  // The top of what follows the author line.
  double bodyTop() const;

 private:
  QKLAvatar* avatar_;
  QKLAttributedLabel* title_;
  DrawnText time_;
  DrawnText role_;
};

class QKLUserInfoFeedCell : public QKLFeedHeadCell {
 public:
  explicit QKLUserInfoFeedCell(std::string identifier = "QKLUserInfoFeedCell");
  QKLAttributedLabel* subTitle() const { return subTitle_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  QKLAttributedLabel* subTitle_;
};

class QKLSummaryFeedCell : public QKLFeedHeadCell {
 public:
  explicit QKLSummaryFeedCell(std::string identifier = "QKLSummaryFeedCell");
  QKLAttributedLabel* summary() const { return summary_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  QKLAttributedLabel* summary_;
};

// A head with one photo, or with up to three.
class QKLPhotoFeedCell : public QKLFeedHeadCell {
 public:
  QKLPhotoFeedCell(std::string identifier, int photoCount);
  // The views of the first `count` photos (at most the cell's photo count): made when a row
  // first has that many, and those past them deleted, so the cell holds a view per photo shown.
  const std::vector<QKLFeedImageView*>& photosFor(size_t count);
  const std::vector<QKLFeedImageView*>& photos() const { return photos_; }
  // The row's photos across the cell's whole width, `padding` apart (a lone photo square), rather
  // than in the text's column; until the cell is reused.
  void setAcrossWholeWidth(double padding);
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  const size_t photoCount_;
  std::vector<QKLFeedImageView*> photos_;
  // Below 0: in the text's column.
  double wholeWidthPadding_ = -1;
};

class QKLSinglePhotoFeedCell : public QKLPhotoFeedCell {
 public:
  explicit QKLSinglePhotoFeedCell(std::string identifier = "QKLSinglePhotoFeedCell") : QKLPhotoFeedCell(std::move(identifier), 1) {}
  QKLFeedImageView* photo() { return photosFor(1).front(); }
};

class QKLTreblePhotoFeedCell : public QKLPhotoFeedCell {
 public:
  explicit QKLTreblePhotoFeedCell(std::string identifier = "QKLTreblePhotoFeedCell") : QKLPhotoFeedCell(std::move(identifier), 3) {}
};

class QKLSummaryCell : public TableViewCell {
 public:
  explicit QKLSummaryCell(std::string identifier = "QKLSummaryCell");
  QKLAttributedLabel* summary() const { return summary_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  QKLAttributedLabel* summary_;
};

class QKLFullSummaryCell : public TableViewCell {
 public:
  explicit QKLFullSummaryCell(std::string identifier = "QKLFullSummaryCell");
  Button* expandButton() const { return expandButton_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Button* expandButton_;
};

// A row of photos: one, two or three.
class QKLPhotoRowCell : public TableViewCell {
 public:
  QKLPhotoRowCell(std::string identifier, int photoCount);
  // As QKLPhotoFeedCell::photosFor.
  const std::vector<QKLFeedImageView*>& photosFor(size_t count);
  const std::vector<QKLFeedImageView*>& photos() const { return photos_; }
  // The row's photos across the cell's whole width, `padding` apart (a lone photo square), rather
  // than in the text's column; until the cell is reused.
  void setAcrossWholeWidth(double padding);
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  const size_t photoCount_;
  std::vector<QKLFeedImageView*> photos_;
  // Below 0: in the text's column.
  double wholeWidthPadding_ = -1;
};

class QKLSinglePhotoCell : public QKLPhotoRowCell {
 public:
  explicit QKLSinglePhotoCell(std::string identifier = "QKLSinglePhotoCell") : QKLPhotoRowCell(std::move(identifier), 1) {}
  QKLFeedImageView* photo() { return photosFor(1).front(); }
};
class QKLDoublePhotoCell : public QKLPhotoRowCell {
 public:
  explicit QKLDoublePhotoCell(std::string identifier = "QKLDoublePhotoCell") : QKLPhotoRowCell(std::move(identifier), 2) {}
};
class QKLTreblePhotoCell : public QKLPhotoRowCell {
 public:
  explicit QKLTreblePhotoCell(std::string identifier = "QKLTreblePhotoCell") : QKLPhotoRowCell(std::move(identifier), 3) {}
};

class QKLShareDefaultCell : public TableViewCell {
 public:
  explicit QKLShareDefaultCell(std::string identifier = "QKLShareDefaultCell");
  QKLControl* control() const { return control_; }
  Label* title() const { return title_; }
  ImageView* cover() const { return cover_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  QKLControl* control_;
  Label* title_;
  ImageView* cover_;
};

// A shared link with a detail line under its title (the share's summary).
class QKLShareDetailCell : public QKLShareDefaultCell {
 public:
  explicit QKLShareDetailCell(std::string identifier = "QKLShareDetailCell");
  Label* detail() const { return detail_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Label* detail_;
};

class QKLFeedActionCell : public TableViewCell {
 public:
  explicit QKLFeedActionCell(std::string identifier = "QKLFeedActionCell");
  Button* likeButton() const { return likeButton_; }
  Button* commentButton() const { return commentButton_; }
  // One button at the start of the row: "删除" on the user's own post (setOwnPost), else the
  // collect button; nullptr when the row shows the other.
  void setOwnPost(bool own);
  Button* collectButton() const { return own_ ? nullptr : startButton_; }
  Button* deleteButton() const { return own_ ? startButton_ : nullptr; }
  // Made when first asked for (a post that failed to send).
  Button* resendButton();
  bool hasResendButton() const { return resendButton_ != nullptr; }
  // How many collected the post, beside the collect button (none when empty or not shown).
  void setCollectCount(const std::string& count, bool shown);
  QString collectCount() const { return collectCountShown_ ? collectCount_.text() : QString(); }
  QStringList drawnTexts() const override { return {collectCount()}; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Button* likeButton_;
  Button* commentButton_;
  Button* startButton_;
  bool own_ = false;
  Button* resendButton_ = nullptr;
  DrawnText collectCount_;
  bool collectCountShown_ = true;
};

// The likers or one comment, in the grey box under the action row: a text whose names (and a
// comment's web addresses) are links, painted by the cell, which opens a tapped link and hands
// other taps to the table.
class QKLBoxedLinksCell : public TableViewCell, public AccessibleLinks {
 public:
  explicit QKLBoxedLinksCell(std::string identifier);
  void setText(const AttributedText& text, const QKLLinkText& links);
  const QKLLinkedText& text() const { return text_; }
  QStringList drawnTexts() const override { return {text_.text()}; }
  void prepareForReuse() override;

  int accessibleLinkCount() const override { return static_cast<int>(text_.links().size()); }
  QString accessibleLinkText(int index) const override { return text_.linkText(index); }
  void activateAccessibleLink(int index) override { text_.open(index); }

 protected:
  // The text's place for the cell's size, `margin` from the box's top and bottom.
  void placeText(double margin);
  // What the cell draws over its box and under the text.
  virtual void paintUnderText(QPainter&) {}
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  QKLLinkedText text_;
};

class QKLLikeListCell : public QKLBoxedLinksCell {
 public:
  explicit QKLLikeListCell(std::string identifier = "QKLLikeListCell");
  double margin() const { return feedcell::kLikeMargin; }

 protected:
  void layoutSubviews() override;
};

// A comment: its edit menu (a context click) copies it, and deletes the user's own.
class QKLCommentCell : public QKLBoxedLinksCell, public RowEditMenuCell {
 public:
  explicit QKLCommentCell(std::string identifier = "QKLCommentCell");
  double margin() const { return feedcell::kCommentMargin; }
  // The comment mark of a post's first comment.
  void setIconShown(bool shown);
  bool iconShown() const { return iconShown_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  void paintUnderText(QPainter& painter) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  bool iconShown_ = false;
};

class QKLMoreCommentCell : public TableViewCell {
 public:
  explicit QKLMoreCommentCell(std::string identifier = "QKLMoreCommentCell");
  QStringList drawnTexts() const override { return {label_.text()}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  DrawnText label_;
};

// Registers every feed cell class with `table` under its class name, and the plain footer.
void registerFeedCells(class TableView& table);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FEEDCELLS_H_
