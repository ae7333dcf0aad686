#ifndef QKL_COMMON_SCREENS_SIZEFITLABEL_H_
#define QKL_COMMON_SCREENS_SIZEFITLABEL_H_

#include <QSizeF>
#include <limits>

#include "ui/Label.h"

namespace qkl {

// A label that sizes itself within a fixed bounding size: its fitting size is the label's for
// the bounding width, cut to the bounding size. Unbounded (infinity by infinity) by default.
// Main thread only.
class SizeFitLabel : public Label {
  Q_OBJECT

 public:
  explicit SizeFitLabel(QWidget* parent = nullptr);

  QSizeF constrainedToSize() const { return constrainedToSize_; }
  void setConstrainedToSize(const QSizeF& size) { constrainedToSize_ = size; }

  QSizeF sizeThatFits(const QSizeF& size) const override;
  // Resizes to the fitting size within the bounding size.
  void sizeToFitConstraint();

 private:
  QSizeF constrainedToSize_{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_SIZEFITLABEL_H_
