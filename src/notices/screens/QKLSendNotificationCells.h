#ifndef QKL_NOTICES_SCREENS_QKLSENDNOTIFICATIONCELLS_H_
#define QKL_NOTICES_SCREENS_QKLSENDNOTIFICATIONCELLS_H_

#include "ui/TableViewCell.h"

namespace qkl {

class AddImageView;
class ImageView;
class Label;
class Switch;
class TextView;
class View;

// The composer's receiver row: the line naming the chosen receivers and an arrow.
class QKLReciverTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLReciverTableViewCell";
  QKLReciverTableViewCell();
  Label* contentLabel() const { return contentLabel_; }
  ImageView* rightIcon() const { return rightIcon_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* contentLabel_ = nullptr;
  ImageView* rightIcon_ = nullptr;
};

// The composer's text row: the text with its placeholder over the strip of picked photos.
class TextTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "TextTableViewCell";
  // The height of the photo strip: a quarter of the width less the margins, plus 20.
  static double stripHeight(double screenWidth);

  explicit TextTableViewCell(double screenWidth);
  TextView* textView() const { return textView_; }
  AddImageView* addImageView() const { return addImageView_; }

 protected:
  void layoutSubviews() override;

 private:
  TextView* textView_ = nullptr;
  AddImageView* addImageView_ = nullptr;
  double stripHeight_ = 0;
};

// The composer's switch row: a label and the confirmation switch under a hairline.
class QKLSwitchTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLSwitchTableViewCell";
  QKLSwitchTableViewCell();
  Switch* switchBtn() const { return switchBtn_; }
  View* topLine() const { return topLine_; }
  Label* contentLabel() const { return contentLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Switch* switchBtn_ = nullptr;
  View* topLine_ = nullptr;
  Label* contentLabel_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_NOTICES_SCREENS_QKLSENDNOTIFICATIONCELLS_H_
