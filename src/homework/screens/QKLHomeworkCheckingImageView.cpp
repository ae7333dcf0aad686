/*
 * Sends a tap to the stored action, checked first because calling an empty std::function throws.
 */
#include "homework/screens/QKLHomeworkCheckingImageView.h"

namespace qkl {

QKLHomeworkCheckingImageView::QKLHomeworkCheckingImageView(QWidget* parent) : QKLTouchedImageView(parent) {}

void QKLHomeworkCheckingImageView::showPhotoBrowser() {
  if (didTouched_) didTouched_();
}

}  // namespace qkl
