#ifndef QKL_CIRCLE_SCREENS_FEEDCELLS_H_
#define QKL_CIRCLE_SCREENS_FEEDCELLS_H_

#include <string>
#include <vector>

#include "common/screens/QKLTouchedImageView.h"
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

// A photo of a post: a tap opens the browser over the post's photos.
class QKLFeedImageView : public QKLTouchedImageView {
  Q_OBJECT

 public:
  explicit QKLFeedImageView(QWidget* parent = nullptr);
};

// The head of a post: avatar, author, time and role tag. Subclasses add the text or photos.
class QKLFeedHeadCell : public TableViewCell {
 public:
  explicit QKLFeedHeadCell(std::string identifier);
  QKLAvatar* avatar() const { return avatar_; }
  QKLAttributedLabel* title() const { return title_; }
  Label* time() const { return time_; }
  // The author's role tag, framed after the name; made for the first tag shown (none when no
  // tag was ever shown).
  void setRoleTag(const std::string& tag);
  Label* role() const { return role_; }
  View* roleFrame() const { return roleFrame_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;
  // The top of what follows the author line.
  double bodyTop() const;

 private:
  QKLAvatar* avatar_;
  QKLAttributedLabel* title_;
  Label* time_;
  Label* role_ = nullptr;
  View* roleFrame_ = nullptr;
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
  const std::vector<QKLFeedImageView*>& photos() const { return photos_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  std::vector<QKLFeedImageView*> photos_;
};

class QKLSinglePhotoFeedCell : public QKLPhotoFeedCell {
 public:
  explicit QKLSinglePhotoFeedCell(std::string identifier = "QKLSinglePhotoFeedCell") : QKLPhotoFeedCell(std::move(identifier), 1) {}
  QKLFeedImageView* photo() const { return photos().front(); }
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
  const std::vector<QKLFeedImageView*>& photos() const { return photos_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  std::vector<QKLFeedImageView*> photos_;
};

class QKLSinglePhotoCell : public QKLPhotoRowCell {
 public:
  explicit QKLSinglePhotoCell(std::string identifier = "QKLSinglePhotoCell") : QKLPhotoRowCell(std::move(identifier), 1) {}
  QKLFeedImageView* photo() const { return photos().front(); }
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

class QKLFeedActionCell : public TableViewCell {
 public:
  explicit QKLFeedActionCell(std::string identifier = "QKLFeedActionCell");
  Button* likeButton() const { return likeButton_; }
  Button* commentButton() const { return commentButton_; }
  Button* collectButton() const { return collectButton_; }
  Button* deleteButton() const { return deleteButton_; }
  // Made when first asked for (a post that failed to send).
  Button* resendButton();
  bool hasResendButton() const { return resendButton_ != nullptr; }
  Label* collectCount() const { return collectCount_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  Button* likeButton_;
  Button* commentButton_;
  Button* collectButton_;
  Button* deleteButton_;
  Button* resendButton_ = nullptr;
  Label* collectCount_;
};

// The likers or one comment, in the grey box under the action row.
class QKLLikeListCell : public TableViewCell {
 public:
  explicit QKLLikeListCell(std::string identifier = "QKLLikeListCell");
  double margin() const { return feedcell::kLikeMargin; }
  QKLAttributedLabel* likeInfo() const { return likeInfo_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  View* box_;
  QKLAttributedLabel* likeInfo_;
};

class QKLCommentCell : public TableViewCell {
 public:
  explicit QKLCommentCell(std::string identifier = "QKLCommentCell");
  double margin() const { return feedcell::kCommentMargin; }
  // The comment mark of a post's first comment; made for the first one shown.
  void setIconShown(bool shown);
  ImageView* icon() const { return icon_; }
  QKLAttributedLabel* comment() const { return comment_; }
  bool canDeleted() const { return canDeleted_; }
  void setCanDeleted(bool can) { canDeleted_ = can; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  View* box_;
  ImageView* icon_ = nullptr;
  QKLAttributedLabel* comment_;
  bool canDeleted_ = false;
};

class QKLMoreCommentCell : public TableViewCell {
 public:
  explicit QKLMoreCommentCell(std::string identifier = "QKLMoreCommentCell");

 protected:
  void layoutSubviews() override;

 private:
  View* box_;
  Label* label_;
};

// Registers every feed cell class with `table` under its class name, and the plain footer.
void registerFeedCells(class TableView& table);

}  // namespace qkl

#endif  // QKL_CIRCLE_SCREENS_FEEDCELLS_H_
