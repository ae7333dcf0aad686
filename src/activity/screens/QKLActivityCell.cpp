/*
 * Draws one activity as a white card on a grey row. The constructor builds the views once,
 * configCell fills them from a record, and place sets their frames from the content view's width,
 * both after filling and on each resize. The row height is worked out apart from the frames, so
 * cellHeightFittingSize and place have to change together.
 */
#include "activity/screens/QKLActivityCell.h"

#include <QFontMetricsF>

#include <cmath>

#include "activity/ActivityTimes.h"
#include "common/screens/ImageViewThumbnail.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/circle/CircleTypes.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {
namespace {

constexpr double kTitleFont = 16;

// Both the row height and the frames take the title's height from here, rounded up so that the
// text is not cut by a fraction of a point.
double titleLineHeight() { return std::ceil(QFontMetricsF(systemFont(kTitleFont)).height()); }

}  // namespace

QKLActivityCell::QKLActivityCell() : TableViewCell(TableViewCellStyle::kDefault, kIdentifier) {
  setSelectionStyle(TableViewCellSelectionStyle::kNone);
  contentView()->setBackgroundColor(colorWithRGB(0xF2F2F2));
  wrapView_ = new View(contentView());
  wrapView_->setBackgroundColor(Qt::white);
  cover_ = new ImageView(wrapView_);
  cover_->setContentMode(ContentMode::kScaleAspectFill);
  cover_->setBackgroundColor(colorWithRGB(0xDDEFE0));
  detailView_ = new View(wrapView_);
  title_ = new Label(detailView_);
  title_->setTextFont(systemFont(kTitleFont));
  title_->setTextColor(colorWithRGB(0x333333));
  number_ = new Label(detailView_);
  number_->setTextFont(systemFont(12));
  number_->setTextColor(colorWithRGB(0x999999));
  intrerestImage_ = new ImageView(Image::named("activity_interest"), detailView_);
  intrerestImage_->setContentMode(ContentMode::kScaleAspectFit);
  dot_ = new View(detailView_);
  dot_->setBackgroundColor(colorWithRGB(0xCCCCCC));
  time_ = new Label(detailView_);
  time_->setTextFont(systemFont(12));
  time_->setTextColor(colorWithRGB(0x999999));
  timeImage_ = new ImageView(Image::named("activity_time"), detailView_);
  timeImage_->setContentMode(ContentMode::kScaleAspectFit);
  joinBtn_ = new Button(detailView_);
  joinBtn_->setTitleFont(systemFont(13));
  joinBtn_->setTitleColor(colorWithRGB(0x39B54A));
  joinBtn_->setBorder(1, colorWithRGB(0x39B54A));
  joinBtn_->setCornerRadius(12);
  // The card's button tells the state; the row takes the tap.
  joinBtn_->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Resets the cell itself first, so it may be called again on a cell already filled. The time views
// follow `showsTime`, while the button shows its title in either case.
void QKLActivityCell::configCell(const QKLAmusement& activity) {
  prepareForReuse();
  if (activity.photoURL()) {
    cover_->setImageURL(*activity.photoURL());
  } else {
    // The load of the activity shown before is cancelled ahead of clearing the picture, so that
    // its cover does not turn up on this card.
    cover_->cancelImageLoad();
    cover_->setImage(Image());
  }
  title_->setText(activity.actName().value_or("").empty() ? std::string("未知") : *activity.actName());
  char interest[64];
  std::snprintf(interest, sizeof interest, "%d人感兴趣", activity.viewCount());
  number_->setText(std::string(interest));
  const ActivityTimeState state = activityTimeState(activity.startTime(), activity.endTime(), activity.curSeverTimeStamp());
  time_->setText(state.timeText);
  dot_->setVisible(state.showsTime);
  time_->setVisible(state.showsTime);
  timeImage_->setVisible(state.showsTime);
  joinBtn_->setTitle(state.joinTitle);
  joinBtn_->setAccessibleName(QString::fromStdString(state.joinTitle));
  setAccessibleName(QString::fromStdString(activity.actName().value_or("")));
  place();
}

void QKLActivityCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  number_->show();
  time_->show();
  intrerestImage_->show();
  timeImage_->show();
  dot_->show();
}

// Must equal what place uses: 9 above the card, the card, 9 below. At width 375 the card is 339
// wide, the cover ceil(339 * 114 / 308) = 126 high, and the row 189 plus the title's height.
double QKLActivityCell::cellHeightFittingSize(double width) const {
  return std::ceil((width - 36) * 114 / 308) + 18 + 12 + titleLineHeight() + 24 + 9;
}

void QKLActivityCell::resizeEvent(QResizeEvent* event) {
  TableViewCell::resizeEvent(event);
  place();
}

void QKLActivityCell::place() {
  const double width = contentView()->width();
  if (width <= 0) return;
  const double cardWidth = width - 36 + 0;  // 18 points on each side
  const double coverHeight = std::ceil(cardWidth * 114 / 308);
  const double titleHeight = titleLineHeight();
  // The card is the row height less 18. At width 375 that is 171 plus the title's height, of which
  // the cover takes 126.
  wrapView_->setGeometry(18, 9, static_cast<int>(cardWidth), static_cast<int>(coverHeight + 12 + titleHeight + 24 + 18 - 9));
  cover_->setGeometry(0, 0, static_cast<int>(cardWidth), static_cast<int>(coverHeight));
  detailView_->setGeometry(0, static_cast<int>(coverHeight), static_cast<int>(cardWidth), static_cast<int>(wrapView_->height() - coverHeight));
  title_->setGeometry(12, 8, static_cast<int>(cardWidth - 24 - 80), static_cast<int>(titleHeight));
  const int row = static_cast<int>(8 + titleHeight + 4);
  intrerestImage_->setGeometry(12, row + 4, 12, 12);
  number_->setGeometry(28, row, 90, 20);
  dot_->setGeometry(122, row + 9, 3, 3);
  timeImage_->setGeometry(130, row + 4, 12, 12);
  // The time ends 90 short of the card's right edge and the button starts 88 short of it, which
  // leaves a gap of 2. The title ends at 92 short for the same reason.
  time_->setGeometry(146, row, static_cast<int>(cardWidth - 146 - 90), 20);
  joinBtn_->setGeometry(static_cast<int>(cardWidth - 12 - 76), static_cast<int>((detailView_->height() - 26) / 2), 76, 26);
}

void QKLActivityCell::setHighlighted(bool highlighted, bool animated) {
  TableViewCell::setHighlighted(highlighted, animated);
  if (highlighted) {
    // An earlier tint is dropped first, so that repeated highlights do not add up to a darker
    // card. The QPointer turns null once the deferred deletion has run.
    if (coverView_) coverView_->deleteLater();
    coverView_ = new View(wrapView_);
    coverView_->setGeometry(wrapView_->rect());
    coverView_->setBackgroundColor(QColor::fromRgbF(0, 0, 0, 0.05f));
    coverView_->setAttribute(Qt::WA_TransparentForMouseEvents);
    coverView_->show();
  } else if (coverView_) {
    coverView_->deleteLater();
  }
}

}  // namespace qkl
