#ifndef QKL_COMMON_SCREENS_QKLCONTROL_H_
#define QKL_COMMON_SCREENS_QKLCONTROL_H_

#include <QColor>
#include <functional>

#include "ui/View.h"

namespace qkl {

// A tappable area with #dddddd border lines on chosen edges (bits: 1 top, 2 left, 4 bottom,
// 8 right) and a touch highlight: a cover of `effectColor` (black at alpha 0.05 unless set) shown
// while touched and faded out afterwards (the shared-link rows of the class circle).
// Main thread only.
class QKLControl : public View {
  Q_OBJECT

 public:
  enum BorderLine : unsigned { kTop = 1, kLeft = 2, kBottom = 4, kRight = 8 };

  explicit QKLControl(QWidget* parent = nullptr);

  unsigned borderLineDirection() const { return borderLineDirection_; }
  void setBorderLineDirection(unsigned directions);
  QColor effectColor() const { return effectColor_; }
  void setEffectColor(const QColor& color) { effectColor_ = color; }
  void setTapAction(std::function<void()> action) { tapAction_ = std::move(action); }

  bool isTouched() const { return cover_ != nullptr; }
  // Fades the cover out over 0.1 s and removes it.
  void fadeOutTouchEffect();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  unsigned borderLineDirection_ = 0;
  QColor effectColor_{0, 0, 0, 13};
  QWidget* cover_ = nullptr;
  std::function<void()> tapAction_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLCONTROL_H_
