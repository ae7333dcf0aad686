#ifndef QKL_NEWS_SCREENS_QKLNEWSCOMMENTCELL_H_
#define QKL_NEWS_SCREENS_QKLNEWSCOMMENTCELL_H_

#include <cstdint>
#include <memory>

#include "ui/TableViewCell.h"

class QKLNewsCommentDetail;

namespace qkl {

class Button;
class ImageView;
class Label;

// One comment: the author's avatar, name and school, the text, how long ago, a like button with
// the count, and a delete button on the reader's own comments.
// Main thread only.
class QKLNewsCommentCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLNewsCommentCell";

  explicit QKLNewsCommentCell(std::string identifier = kIdentifier);

  // Fills the row for a reader `myUserId` of role `role` (7: a visitor, who cannot like).
  void configCell(const std::shared_ptr<QKLNewsCommentDetail>& comment, int64_t myUserId, int32_t role);

  ImageView* avatar() const { return avatar_; }
  Label* nickname() const { return nickname_; }
  Label* school() const { return school_; }
  Label* comment() const { return comment_; }
  Label* time() const { return time_; }
  Button* like() const { return like_; }
  Button* deleteButton() const { return deleteButton_; }
  void prepareForReuse() override;

 protected:
  void layoutSubviews() override;

 private:
  ImageView* avatar_;
  Label* nickname_;
  Label* school_;
  Label* comment_;
  Label* time_;
  Button* like_;
  Button* deleteButton_;
};

}  // namespace qkl

#endif  // QKL_NEWS_SCREENS_QKLNEWSCOMMENTCELL_H_
