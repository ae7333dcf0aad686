#ifndef QKL_HOMEWORK_SCREENS_ANIMATEDIMAGEVIEW_H_
#define QKL_HOMEWORK_SCREENS_ANIMATEDIMAGEVIEW_H_

#include <QTimer>
#include <vector>

#include "ui/ImageView.h"

namespace qkl {

// An image view that can run through frames (the waves of a playing voice): the frames shown one
// after another over `duration` seconds, repeated until stopped; stopped, it shows its image.
// Main thread only.
class AnimatedImageView : public ImageView {
  Q_OBJECT

 public:
  explicit AnimatedImageView(QWidget* parent = nullptr);

  void setAnimationImages(std::vector<Image> frames) { frames_ = std::move(frames); }
  const std::vector<Image>& animationImages() const { return frames_; }
  void setAnimationDuration(double seconds) { duration_ = seconds; }
  double animationDuration() const { return duration_; }

  // Nothing without frames.
  void startAnimating();
  void stopAnimating();
  bool isAnimating() const { return timer_.isActive(); }
  // The frame shown now, or -1 when still.
  int currentFrame() const { return isAnimating() ? frame_ : -1; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<Image> frames_;
  double duration_ = 1;
  QTimer timer_;
  int frame_ = 0;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_ANIMATEDIMAGEVIEW_H_
