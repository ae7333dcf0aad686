#ifndef QKL_HOMEWORK_SCREENS_QKLHEADVIEW_H_
#define QKL_HOMEWORK_SCREENS_QKLHEADVIEW_H_

#include <functional>

#include "ui/View.h"

namespace qkl {

class Button;
class ImageView;
class Label;

// The head of the review-service page: the service picture, the status text, in the trial state
// the coupon with its days left, and the action button, whose tap runs clickBlock.
// Main thread only.
class QKLHeadView : public View {
  Q_OBJECT

 public:
  explicit QKLHeadView(QWidget* parent = nullptr);

  ImageView* topImage() const { return topImage_; }
  ImageView* ticketImage() const { return ticketImage_; }
  Label* tips() const { return tips_; }
  Label* letfDays() const { return letfDays_; }
  Button* clickBtn() const { return clickBtn_; }
  void setClickBlock(std::function<void()> block) { clickBlock_ = std::move(block); }

  // The height the head needs at `width` with its tip as it is now, taller by the coupon.
  double heightWithCoupon(bool coupon, double width) const;
  void clickAction();

 protected:
  void layoutSubviews() override;

 private:
  double tipsHeight(double width) const;

  ImageView* topImage_;
  ImageView* ticketImage_;
  Label* tips_;
  Label* letfDays_;
  Button* clickBtn_;
  std::function<void()> clickBlock_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_QKLHEADVIEW_H_
