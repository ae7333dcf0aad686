#ifndef QKL_HOMEWORK_SERVICEPAGEMETRICS_H_
#define QKL_HOMEWORK_SERVICEPAGEMETRICS_H_

namespace qkl {

// The head of the review-service page: a picture 0.64 of the width high, the tip text (laid out
// 66 points narrower than the page), the coupon picture in the trial state, and the button.
inline constexpr double kHeadViewTipsInset = 66;

// Points; `tipsHeight` is the tip text's height at width − kHeadViewTipsInset.
inline double headViewHeight(bool coupon, double width, double tipsHeight) {
  double height = 0.64 * width + 8 + tipsHeight + 8;
  if (coupon) height += 114 + 8;
  return height + 40 + 8;
}

}  // namespace qkl

#endif  // QKL_HOMEWORK_SERVICEPAGEMETRICS_H_
