/*
 * Steps through a list of images on a repeating timer and paints the current one, falling back to
 * the base class's painting while the timer is stopped. The timer itself records whether the
 * animation runs, and frame_ counts only while it is active.
 */
#include "homework/screens/AnimatedImageView.h"

#include <QPainter>
#include <algorithm>

namespace qkl {

AnimatedImageView::AnimatedImageView(QWidget* parent) : ImageView(parent) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    frame_ = frames_.empty() ? 0 : (frame_ + 1) % static_cast<int>(frames_.size());
    update();
  });
}

void AnimatedImageView::startAnimating() {
  if (frames_.empty() || timer_.isActive()) return;
  frame_ = 0;
  // Three frames over 1 s get 333 ms each. The floor of 1 ms avoids a zero interval, which Qt
  // fires on every pass of the event loop.
  timer_.start(std::max(1, static_cast<int>(duration_ * 1000 / static_cast<double>(frames_.size()))));
  update();
}

void AnimatedImageView::stopAnimating() {
  if (!timer_.isActive()) return;
  timer_.stop();
  update();
}

void AnimatedImageView::paintEvent(QPaintEvent* event) {
  if (!isAnimating() || frames_.empty()) {
    ImageView::paintEvent(event);
    return;
  }
  QPainter painter(this);
  // Wrapped again here because setAnimationImages may put in a shorter list between two ticks.
  const Image& frame = frames_[static_cast<size_t>(frame_) % frames_.size()];
  QSizeF size = frame.size();
  if (size.isEmpty()) return;
  const double scale = std::min(width() / size.width(), height() / size.height());
  size *= scale;
  frame.draw(painter, QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()));
}

}  // namespace qkl
