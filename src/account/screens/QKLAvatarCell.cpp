/*
 * Shows an avatar as a centred circle and lets mouse presses through to what lies beneath.
 */
#include "account/screens/QKLAvatarCell.h"

#include <algorithm>

#include "ui/Image.h"
#include "ui/ImageView.h"

namespace qkl {

QKLAvatarCell::QKLAvatarCell(QWidget* parent) : View(parent) {
  avatar_ = new ImageView(Image::named("avatar_default"), this);
  avatar_->setCornerRadius(kSide / 2.0);
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void QKLAvatarCell::setAvatarURL(const std::string& url) {
  // url_ starts out empty, so filled_ is what lets a first call with an empty URL through. A
  // repeated URL returns here without setting the picture again.
  if (filled_ && url == url_) return;
  filled_ = true;
  url_ = url;
  const Image placeholder = Image::named("avatar_default");
  if (url.empty()) {
    avatar_->setImage(placeholder);
  } else {
    avatar_->setImageURL(url, placeholder);
  }
}

void QKLAvatarCell::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  const int side = std::min(width(), height());
  avatar_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}

}  // namespace qkl
