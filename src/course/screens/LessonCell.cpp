#include "course/screens/LessonCell.h"

#include <algorithm>

#include "common/CourseCountSource.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/UIColorHexColors.h"
#include "course/CourseViewModel.h"
#include "protocol/vq/VqTypes.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

LessonCell::LessonCell(std::string identifier) : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  icon_ = new ImageView(contentView());
  icon_->setContentMode(ContentMode::kScaleAspectFit);
  titleLabel_ = new Label(contentView());
  titleLabel_->setTextFont(systemFont(16));
  titleLabel_->setTextColor(colorWithRGB(0x333333));
  descLabel_ = new Label(contentView());
  descLabel_->setTextFont(systemFont(13));
  descLabel_->setTextColor(colorWithRGB(0x999999));
  badgeViewBack_ = new QWidget(contentView());
  dotImage_ = new ImageView(Image::named("red_dot"), contentView());
  dotImage_->hide();
  bageView_ = new QKLBadgeView(badgeViewBack_);
  bageView_->setBadgeColor(QColor::fromRgbF(0.918, 0.271, 0.294));
  setBadgeText("0");
}

LessonCell::~LessonCell() { listening_.dispose(); }

void LessonCell::setBadgeText(const std::string& text) {
  bageView_->setText(QString::fromStdString(text));
  bageView_->setVisible(text != "0");
  setNeedsLayout();
}

void LessonCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  dotImage_->hide();
  setBadgeText("0");
}

void LessonCell::listenBadgeWithPushKey(const std::string& key, std::weak_ptr<CourseCountSource> counts) {
  pushKey_ = key;
  counts_ = std::move(counts);
  listening_.dispose();
  auto source = counts_.lock();
  if (!source) return;
  listening_ = source->remoteNoticeCourse().subscribeNext([this](const CourseCountSource::Counts& list) {
    if (!list) return;
    for (const auto& count : *list) {
      if (count && count->key() == pushKey_) updateBadgeWithCount(count);
    }
  });
}

void LessonCell::updateBadge() {
  auto source = counts_.lock();
  CourseCountSource::Counts list = source ? source->fetchUserCountWithKey(pushKey_) : nullptr;
  if (!list) return;
  for (const auto& count : *list) updateBadgeWithCount(count);
}

void LessonCell::updateBadgeWithCount(const std::shared_ptr<VQCount>& count) {
  const CourseViewModel::Badge badge = CourseViewModel::badgeWithCount(count);
  if (badge.dot) dotImage_->setVisible(*badge.dot);
  if (badge.text) setBadgeText(*badge.text);
  if (count && count->content() && !count->content()->empty()) descLabel_->setText(*count->content());
}

void LessonCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int width = contentView()->width();
  const int height = contentView()->height();
  icon_->setGeometry(15, (height - 44) / 2, 44, 44);
  titleLabel_->setGeometry(71, 14, std::max(0, width - 71 - 60), 22);
  descLabel_->setGeometry(71, 40, std::max(0, width - 71 - 60), 18);
  badgeViewBack_->setGeometry(width - 60, 0, 60, height);
  // The badge is centred on the holder's right edge, moved 14 points in.
  const int badgeWidth = static_cast<int>(std::max(16.0, bageView_->sizeThatFits(QSizeF(60, 16)).width()));
  bageView_->setGeometry(60 - badgeWidth / 2 - 14, (height - 16) / 2, badgeWidth, 16);
  dotImage_->setGeometry(width - 60 + 60 - 14 - 4, (height - 8) / 2, 8, 8);
}

}  // namespace qkl
