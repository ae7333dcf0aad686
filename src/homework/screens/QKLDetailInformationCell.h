#ifndef QKL_HOMEWORK_SCREENS_QKLDETAILINFORMATIONCELL_H_
#define QKL_HOMEWORK_SCREENS_QKLDETAILINFORMATIONCELL_H_

#include "ui/TableViewCell.h"

namespace qkl {

class ImageView;
class Label;

// One titled block of text of the review pages (a section of a learning analysis, the tutor's
// experience): a green bar beside the heading and the text under it. The pages fill it.
// Main thread only.
class QKLDetailInformationCell : public TableViewCell {
  Q_OBJECT

 public:
  static constexpr const char* kIdentifier = "QKLDetailInformationCell";
  QKLDetailInformationCell();

  Label* content() const { return content_; }
  Label* title() const { return title_; }
  ImageView* verticalBar() const { return verticalBar_; }

  using TableViewCell::heightForWidth;  // the widget's own, in whole pixels
  // Height of the row for a width, its texts as they are now.
  double heightForWidth(double width) const;
  // The height for the width asked, the texts as they are now.
  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void layoutSubviews() override;

 private:
  Label* content_;
  Label* title_;
  ImageView* verticalBar_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLDETAILINFORMATIONCELL_H_
