/*
 * Shows an attachment's name on a rounded button between two small images, and passes its URL to a
 * block when tapped.
 */
#include "common/screens/QKLFileButton.h"

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"

namespace qkl {

QKLFileButton::QKLFileButton(QWidget* parent) : Button(parent) {
  setCornerRadius(15);
  setBorder(1, colorWithRGB(0xdddddd));
  setTitleFont(systemFont(13));
  setTitleColor(QColor::fromRgbF(0.259f, 0.451f, 0.604f));
  setTitleEdgeInsets(EdgeInsets{0, 25, 0, 20});
  setBackgroundImage(pixelImage(colorWithRGB(0xefeff4)), ControlState::kHighlighted);
  leftImageView_ = new ImageView(Image::named("attachment_icon"), this);
  rightImageView_ = new ImageView(Image::named("attachment_arrow"), this);
  // Lets clicks on the images through to the button beneath.
  for (ImageView* view : {leftImageView_, rightImageView_}) view->setAttribute(Qt::WA_TransparentForMouseEvents);
  setTapAction([this] { action(); });
}

void QKLFileButton::setWithAttachment(std::shared_ptr<QKLAttachment> attachment,
                                      std::function<void(const std::string&)> actionBlock) {
  attachment_ = std::move(attachment);
  actionBlock_ = std::move(actionBlock);
  // A missing attachment or name gives an empty title.
  setTitle(attachment_ ? attachment_->name().value_or("") : std::string());
}

void QKLFileButton::action() {
  // Without a block or an attachment a tap does nothing; an attachment without a URL still runs
  // the block, with an empty string.
  if (actionBlock_ && attachment_) actionBlock_(attachment_->webUrl().value_or(""));
}

void QKLFileButton::resizeEvent(QResizeEvent* event) {
  Button::resizeEvent(event);
  const double side = 13.5;
  // Subtracting half the side centres the image 15 from the edge, spanning 8.25 to 21.75 before
  // rounding.
  leftImageView_->setGeometry(QRectF(15 - side / 2, height() / 2.0 - side / 2, side, side).toRect());
  rightImageView_->setGeometry(QRectF(width() - 15 - side / 2, height() / 2.0 + 1 - side / 2, side, side).toRect());
}

}  // namespace qkl
