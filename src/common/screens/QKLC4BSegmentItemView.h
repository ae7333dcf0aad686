#ifndef QKL_COMMON_SCREENS_QKLC4BSEGMENTITEMVIEW_H_
#define QKL_COMMON_SCREENS_QKLC4BSEGMENTITEMVIEW_H_

#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

// A segment item of the behaviour statistics: icon, number and info text over a button whose
// outline is dashed grey, and solid green while selected.
// Main thread only.
class QKLC4BSegmentItemView : public View {
  Q_OBJECT

 public:
  explicit QKLC4BSegmentItemView(QWidget* parent = nullptr);

  Label* number() const { return number_; }
  Label* info() const { return info_; }
  ImageView* icon() const { return icon_; }
  Button* button() const { return button_; }

 protected:
  void layoutSubviews() override;

 private:
  Button* button_;
  ImageView* icon_;
  Label* number_;
  Label* info_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLC4BSEGMENTITEMVIEW_H_
