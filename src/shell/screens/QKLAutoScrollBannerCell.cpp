/*
 * Draws one banner page and reports taps on it, as a cell that the strip takes back and fills
 * again while it scrolls. The strip finds a cell by its item number, so filling and clearing keep
 * that number in step with what is shown. Filling and resizing both end in the same layout pass,
 * because the title's place depends on the tag's text as well as on the cell's size.
 */
#include "shell/screens/QKLAutoScrollBannerCell.h"

#include <QMouseEvent>
#include <algorithm>

#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLAutoScrollBannerCell::QKLAutoScrollBannerCell(QWidget* parent) : View(parent) {
  imageView_ = new ImageView(this);
  imageView_->setContentMode(ContentMode::kScaleAspectFill);
  shadowMask_ = new ImageView(Image::named("activity_gradient"), this);
  shadowMask_->setContentMode(ContentMode::kScaleToFill);
  tagBackground_ = new ImageView(Image::named("white_rect"), this);
  tagBackground_->setContentMode(ContentMode::kScaleToFill);
  tagLabel_ = new Label(this);
  tagLabel_->setTextColor(Qt::white);
  tagLabel_->setTextFont(systemFont(12));
  titleLabel_ = new Label(this);
  titleLabel_->setTextColor(Qt::white);
  titleLabel_->setTextFont(systemFont(15));
  // The parts let the mouse through, so that a press and its release reach the cell itself and its
  // tap action.
  for (QWidget* part : std::initializer_list<QWidget*>{imageView_, shadowMask_, tagBackground_, tagLabel_, titleLabel_}) {
    part->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// With -1 the cell matches no wanted item, so the strip's next layout counts it as free. The tap
// action stays set for the next item.
void QKLAutoScrollBannerCell::prepareForReuse() {
  item_ = -1;
  imageView_->setImage(Image());
  tagLabel_->setText(std::string());
  titleLabel_->setText(std::string());
}

void QKLAutoScrollBannerCell::fill(int64_t item, const std::string& pictureUrl, const std::string& tag,
                                   const std::string& title) {
  item_ = item;
  if (pictureUrl != imageView_->imageURL()) {
    if (pictureUrl.empty()) {
      imageView_->setImage(Image());
    } else {
      imageView_->setImageURL(pictureUrl);
    }
  }
  tagLabel_->setText(tag);
  titleLabel_->setText(title);
  const bool captioned = !title.empty();
  for (QWidget* part : std::initializer_list<QWidget*>{tagLabel_, titleLabel_, shadowMask_}) part->setVisible(captioned);
  tagBackground_->setVisible(captioned && !tag.empty());
  layoutParts();
}

void QKLAutoScrollBannerCell::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  layoutParts();
}

void QKLAutoScrollBannerCell::mouseReleaseEvent(QMouseEvent* event) {
  // A drag takes the press back with a release far outside the cell.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_) tap_();
}

void QKLAutoScrollBannerCell::layoutParts() {
  const QRect bounds = rect();
  imageView_->setGeometry(bounds);
  shadowMask_->setGeometry(bounds);
  const QFontMetrics tagMetrics(tagLabel_->font());
  const int tagWidth = tagLabel_->text().isEmpty() ? 0 : tagMetrics.horizontalAdvance(tagLabel_->text());
  const int tagHeight = tagMetrics.height();
  const int tagX = 15;
  const int tagY = bounds.height() - 10 - tagHeight;
  tagLabel_->setGeometry(tagX, tagY, tagWidth, tagHeight);
  tagBackground_->setGeometry(tagX - 4, tagY - 2, tagWidth + 8, tagHeight + 4);
  tagBackground_->stackUnder(tagLabel_);
  // Clears the frame's overhang of 4 and a gap of 5: a tag 40 wide puts the title at 15 + 40 + 4 +
  // 5 = 64, an empty one at 15.
  const int titleX = tagWidth == 0 ? tagX : tagX + tagWidth + 4 + 5;
  const int titleHeight = QFontMetrics(titleLabel_->font()).height();
  // A cell 320 wide with the title at 64 leaves it 320 - 70 - 64 = 186; a very narrow cell gives
  // 0, not a negative width.
  titleLabel_->setGeometry(titleX, tagY + (tagHeight - titleHeight) / 2, std::max(0, bounds.width() - 70 - titleX),
                           titleHeight);
}

}  // namespace qkl
