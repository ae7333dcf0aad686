#include "course/screens/CourseItemCell.h"

#include "common/CourseCountSource.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/QKLControl.h"
#include "common/screens/UIColorHexColors.h"
#include "course/CourseViewModel.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

CourseItemCell::CourseItemCell(std::string identifier) : CollectionViewCell(std::move(identifier)) {
  touchControl_ = new QKLControl(contentView());
  touchControl_->setTapAction([this] {
    if (didSelect_) didSelect_();
  });
  itemIcon_ = new ImageView(touchControl_);
  itemIcon_->setContentMode(ContentMode::kScaleAspectFit);
  titleLabel_ = new Label(touchControl_);
  titleLabel_->setTextFont(systemFont(14));
  titleLabel_->setTextColor(colorWithRGB(0x333333));
  titleLabel_->setTextAlignment(Qt::AlignCenter);
  subTitleLabel_ = new Label(touchControl_);
  subTitleLabel_->setTextFont(systemFont(11));
  subTitleLabel_->setTextColor(colorWithRGB(0x999999));
  subTitleLabel_->setTextAlignment(Qt::AlignCenter);
  redDot_ = new ImageView(Image::named("red_dot"), touchControl_);
  badgeWrapView_ = new QWidget(touchControl_);
  bageView_ = new QKLBadgeView(badgeWrapView_);
  bageView_->setBadgeColor(QColor::fromRgbF(0.918, 0.271, 0.294));
  resetBadge();
}

CourseItemCell::~CourseItemCell() { listening_.dispose(); }

void CourseItemCell::resetBadge() {
  redDot_->hide();
  bageView_->setText("0");
  badgeWrapView_->hide();
}

void CourseItemCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  resetBadge();
  itemIcon_->cancelImageLoad();
  itemIcon_->setImage(Image());
  didSelect_ = nullptr;
  listening_.dispose();
}

void CourseItemCell::listenBadgeWithPushKey(const std::string& key, std::weak_ptr<CourseCountSource> counts) {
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

void CourseItemCell::updateBadge() {
  auto source = counts_.lock();
  CourseCountSource::Counts list = source ? source->fetchUserCountWithKey(pushKey_) : nullptr;
  if (!list || list->empty()) {
    updateBadgeWithCount(nullptr);
    return;
  }
  for (const auto& count : *list) updateBadgeWithCount(count);
}

void CourseItemCell::updateBadgeWithCount(const std::shared_ptr<VQCount>& count) {
  const CourseViewModel::Badge badge = CourseViewModel::badgeWithCount(count);
  if (badge.dot) redDot_->setVisible(*badge.dot);
  if (badge.text && QString::fromStdString(*badge.text) != bageView_->text()) bageView_->setText(QString::fromStdString(*badge.text));
  if (badge.shift) badgeShift_ = *badge.shift;
  if (badge.showWrapper) badgeWrapView_->show();
  bageView_->setVisible(bageView_->text() != "0");
  setNeedsLayout();
}

void CourseItemCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  touchControl_->setGeometry(0, 0, w, h);
  constexpr int kIcon = 36;
  itemIcon_->setGeometry((w - kIcon) / 2, 14, kIcon, kIcon);
  titleLabel_->setGeometry(4, 56, std::max(0, w - 8), 18);
  subTitleLabel_->setGeometry(4, 76, std::max(0, w - 8), 16);
  redDot_->setGeometry((w + kIcon) / 2 - 4, 12, 8, 8);
  // The badge sits centred on the wrapper's left edge, shifted right by its shift.
  badgeWrapView_->setGeometry((w + kIcon) / 2 - 10, 10, 60, 16);
  const double badgeWidth = std::max(16.0, bageView_->sizeThatFits(QSizeF(60, 16)).width());
  bageView_->setGeometry(static_cast<int>(10 - badgeWidth / 2 + badgeShift_), 0, static_cast<int>(badgeWidth), 16);
}

}  // namespace qkl
