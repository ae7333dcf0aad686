#ifndef QKL_COMMON_SCREENS_QKLRATIOVIEW_H_
#define QKL_COMMON_SCREENS_QKLRATIOVIEW_H_

#include <QColor>

#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

// A ring chart of a finished ratio (0 to 1) with the percentage in the middle and a caption
// above it: a grey full ring, then an arc in `arcColor` clockwise from the top (notice read
// status, activity statistics).
// Main thread only.
class QKLRatioView : public View {
  Q_OBJECT

 public:
  explicit QKLRatioView(QWidget* parent = nullptr);

  Label* titleLabel() const { return titleLabel_; }
  Label* subTitleLabel() const { return subTitleLabel_; }
  double finishRatio() const { return finishRatio_; }
  QColor arcColor() const { return arcColor_; }

  void setRatio(double ratio);
  void setArcColor(const QColor& color);
  void setBoderColor(const QColor& color);

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  void setupUI();

  Label* titleLabel_ = nullptr;
  Label* subTitleLabel_ = nullptr;
  QColor arcColor_;
  double finishRatio_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLRATIOVIEW_H_
