#ifndef QKL_COMMON_SCREENS_QNLOADINGLABEL_H_
#define QKL_COMMON_SCREENS_QNLOADINGLABEL_H_

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTimer>
#include <limits>

#include "ui/DrawnText.h"
#include "ui/View.h"

namespace qkl {

// A spinning activity indicator followed by a text, centred together with 3 points between
// them. The text colour is clear until a caller sets one. The label draws both itself: a
// loading tip is shown on many screens' first frames, and child widgets for the indicator and
// the text each cost their making, showing and deletion. The indicator turns only while the
// label is shown.
// Main thread only.
class QNLoadingLabel : public View {
  Q_OBJECT

 public:
  explicit QNLoadingLabel(QWidget* parent = nullptr);

  void setText(const QString& text);
  QString text() const { return text_.text(); }
  void setTextColor(const QColor& color);
  void setTextFont(const QFont& font);
  // The text's bounding size, as a size-fitting label has it: unbounded by default.
  void setConstrainedToSize(const QSizeF& size) { constrainedToSize_ = size; }

  QSizeF sizeThatFits(const QSizeF& size) const override;
  void sizeToFitConstraint();

  // Where the indicator and the text are drawn, in the label's coordinates.
  QRect activityRect() const;
  QRect textRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;

 private:
  // The text's size within the bounding size (at most `height` high when above 0).
  QSizeF textSize(double height) const;

  DrawnText text_;
  QSizeF constrainedToSize_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
  QTimer turn_;
  int step_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QNLOADINGLABEL_H_
