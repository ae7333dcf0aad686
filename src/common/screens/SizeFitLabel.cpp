/*
 * Measures the text against the stored bounding size, ignoring the width passed in, then cuts the
 * result to the bounds and rounds it up.
 */
#include "common/screens/SizeFitLabel.h"

#include <algorithm>
#include <cmath>

namespace qkl {

SizeFitLabel::SizeFitLabel(QWidget* parent) : Label(parent) {}

QSizeF SizeFitLabel::sizeThatFits(const QSizeF& size) const {
  // A large finite width takes the place of an unbounded one for the measuring.
  const double width = std::isinf(constrainedToSize_.width()) ? 100000 : constrainedToSize_.width();
  const double height = size.height() > 0 ? size.height() : 100000;
  QSizeF fit = Label::sizeThatFits(QSizeF(width, height));
  return QSizeF(std::ceil(std::min(fit.width(), constrainedToSize_.width())),
                std::ceil(std::min(fit.height(), constrainedToSize_.height())));
}

void SizeFitLabel::sizeToFitConstraint() {
  // A default QSizeF is -1 by -1, so the height counts as not given.
  const QSizeF fit = sizeThatFits(QSizeF());
  resize(static_cast<int>(fit.width()), static_cast<int>(fit.height()));
}

}  // namespace qkl
