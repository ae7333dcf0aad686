/*
 * Builds and stacks the head's views from top to bottom: picture, tip text, optional coupon,
 * button. The owner sets the texts and the coupon's visibility through the accessors. It can then
 * ask heightWithCoupon for the room needed, while layoutSubviews places the views by the same tip
 * measurement. A tap on the button goes through clickAction to the stored block.
 */
#include "homework/screens/QKLHeadView.h"

#include <cmath>

#include "common/screens/UIColorHexColors.h"
#include "homework/ServicePageMetrics.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLHeadView::QKLHeadView(QWidget* parent)
    : View(parent),
      topImage_(new ImageView(Image::named("homework_service_top"), this)),
      ticketImage_(new ImageView(Image::named("homework_coupon"), this)),
      tips_(new Label(this)),
      letfDays_(new Label(ticketImage_)),
      clickBtn_(new Button(this)) {
  setBackgroundColor(Qt::white);
  topImage_->setContentMode(ContentMode::kScaleToFill);
  ticketImage_->setContentMode(ContentMode::kScaleAspectFit);
  tips_->setNumberOfLines(0);
  tips_->setTextFont(systemFont(14));
  tips_->setTextColor(colorWithRGB(0x333333));
  tips_->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
  letfDays_->setTextFont(boldSystemFont(16));
  letfDays_->setTextColor(colorWithRGB(0xfe593e));
  letfDays_->setTextAlignment(Qt::AlignCenter);
  clickBtn_->setBackgroundColor(colorWithRGB(0x39b54a));
  clickBtn_->setTitleColor(Qt::white);
  clickBtn_->setTitleFont(systemFont(16));
  clickBtn_->setCornerRadius(4);
  clickBtn_->setTapAction([this] { clickAction(); });
}

// Measures the tip wrapped to the width less the inset, with a height limit too large to matter.
// Rounding up keeps the last line from losing a fraction of a pixel.
double QKLHeadView::tipsHeight(double width) const {
  return std::ceil(tips_->sizeThatFits(QSizeF(width - kHeadViewTipsInset, 100000)).height());
}

// The coupon flag comes from the caller, while layoutSubviews looks at the ticket's own hidden
// flag; the two must agree for the height to fit the layout.
double QKLHeadView::heightWithCoupon(bool coupon, double width) const {
  return headViewHeight(coupon, width, tipsHeight(width));
}

void QKLHeadView::clickAction() {
  if (clickBlock_) clickBlock_();
}

// At width 375 the picture is 240 high and the tip starts at 248. A tip 40 high puts the next view
// at 296; a coupon there moves the button down by 122, to 418.
void QKLHeadView::layoutSubviews() {
  const double w = width();
  double y = 0.64 * w;
  topImage_->setGeometry(0, 0, static_cast<int>(w), static_cast<int>(y));
  y += 8;
  const double t = tipsHeight(w);
  tips_->setGeometry(static_cast<int>(kHeadViewTipsInset / 2), static_cast<int>(y), static_cast<int>(w - kHeadViewTipsInset),
                     static_cast<int>(t));
  y += t + 8;
  if (!ticketImage_->isHidden()) {
    ticketImage_->setGeometry(static_cast<int>((w - 260) / 2), static_cast<int>(y), 260, 114);
    letfDays_->setGeometry(0, 60, 260, 40);
    y += 114 + 8;
  }
  clickBtn_->setGeometry(static_cast<int>(kHeadViewTipsInset / 2), static_cast<int>(y), static_cast<int>(w - kHeadViewTipsInset), 40);
}

}  // namespace qkl
