#ifndef QKL_HOMEWORK_SCREENS_QKLTEACHERINFOCOMMENTCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLTEACHERINFOCOMMENTCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

class ImageView;
class Label;

// One parent's comment on a tutor: avatar, name, remark, the comment and its date ("发布时间：...").
// The tutor profile fills it.
// Main thread only.
class QKLTeacherInfoCommentCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLTeacherInfoCommentCell";
  QKLTeacherInfoCommentCell();

  ImageView* avatar() const { return avatar_; }
  Label* name() const { return name_; }
  Label* mark() const { return mark_; }
  Label* comment() const { return comment_; }
  Label* date() const { return date_; }
  using TableViewCell::heightForWidth;  // the widget's own, in whole pixels

  double heightForWidth(double width) const;
  // The height for the width asked, the texts as they are now.
  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void layoutSubviews() override;

 private:
  ImageView* avatar_;
  Label* name_;
  Label* mark_;
  Label* comment_;
  Label* date_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLTEACHERINFOCOMMENTCELL_H_
