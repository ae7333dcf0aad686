#include "common/screens/QKLSessionListTableViewCell.h"

#include <QPointer>

#include "common/BadgeCount.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/UIColorHexColors.h"
#include "protocol/vq/VqTypes.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

namespace qkl {

QKLSessionListTableViewCell::QKLSessionListTableViewCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)) {
  iconImageView_ = new ImageView(contentView());
  iconImageView_->setContentMode(ContentMode::kScaleAspectFill);
  iconImageView_->setCornerRadius(4);
  titleLabel_ = new Label(contentView());
  titleLabel_->setTextFont(systemFont(16));
  titleLabel_->setTextColor(colorWithRGB(0x333333));
  detailLabel_ = new Label(contentView());
  detailLabel_->setTextFont(systemFont(13));
  detailLabel_->setTextColor(colorWithRGB(0x999999));
  dateLabel_ = new Label(contentView());
  dateLabel_->setTextFont(systemFont(12));
  dateLabel_->setTextColor(colorWithRGB(0x999999));
  dateLabel_->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  badgeViewBack_ = new View(contentView());
  bageView_ = new QKLBadgeView(badgeViewBack_);
  bageView_->setGeometry(0, 0, 16, 16);
  bageView_->setBadgeColor(QColor::fromRgbF(0.918f, 0.271f, 0.294f));
  bageView_->setText(QStringLiteral("0"));
  dotImage_ = new ImageView(Image::named("red_dot"), contentView());
  dotImage_->hide();
}

void QKLSessionListTableViewCell::listenBadgeWithKey(const std::string& key, Signal<Counts> lists,
                                                     std::function<std::shared_ptr<VQCount>()> totalNoticeCount) {
  if (key.empty()) return;
  key_ = key;
  QPointer<QKLSessionListTableViewCell> self(this);
  disposeOnReuse(lists.subscribeNext([self, totalNoticeCount](const Counts& counts) {
    if (!self || !counts || counts->empty() || !counts->front()) return;
    const std::string first = counts->front()->key().value_or("");
    const bool notice = self->key_ == "main.classNotice";
    if (first != self->key_ && !(notice && first == "main.schoolNotice")) return;
    if (first == "main.classNotice" || first == "main.schoolNotice") {
      self->updateBadgeWithCount(totalNoticeCount ? totalNoticeCount() : nullptr);
    } else {
      self->updateBadgeWithCount(counts->front());
    }
  }));
}

void QKLSessionListTableViewCell::updateBadgeWithCount(const std::shared_ptr<VQCount>& count) {
  const BadgeUpdate update = sessionBadgeUpdateForCount(count.get());
  if (update.dotHidden) dotImage_->setVisible(!*update.dotHidden);
  if (update.badgeText) setBadgeText(QString::fromStdString(*update.badgeText));
  if (!count) return;
  if (count->content() && !count->content()->empty()) detailLabel_->setText(QString::fromStdString(*count->content()));
  if (count->time() != 0) dateLabel_->setText(QString::fromStdString(qklShortDateString(Clock::TimePoint(std::chrono::seconds(count->time())))));
}

void QKLSessionListTableViewCell::setBadgeText(const QString& text) {
  // The same text, shown as it is: the badge and the detail beside it keep their places (a
  // reused row is reset to "0" and filled again on every scroll step).
  if (text == bageView_->text() && bageView_->isHidden() == (text == QStringLiteral("0"))) return;
  bageView_->setText(text);
  bageView_->setVisible(text != QStringLiteral("0"));
  layoutSubviews();
}

void QKLSessionListTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  iconImageView_->cancelImageLoad();
  iconImageView_->setImage(Image());
  titleLabel_->setText(QString());
  detailLabel_->setText(QString());
  dateLabel_->setText(QString());
  dotImage_->hide();
  setBadgeText(QStringLiteral("0"));
  key_.clear();
}

void QKLSessionListTableViewCell::layoutSubviews() {
  TableViewCell::layoutSubviews();
  const int w = contentView()->width();
  const int h = contentView()->height();
  constexpr int kIcon = 46;
  const int left = 12 + kIcon + 10;
  iconImageView_->setGeometry(12, (h - kIcon) / 2, kIcon, kIcon);
  const int top = (h - 44) / 2;
  dateLabel_->setGeometry(w - 12 - 80, top, 80, 22);
  titleLabel_->setGeometry(left, top, std::max(0, w - left - 12 - 80 - 6), 22);
  constexpr int kBadgeBack = 60;
  detailLabel_->setGeometry(left, top + 24, std::max(0, w - left - 12 - (bageView_->isHidden() ? 0 : 30)), 20);
  badgeViewBack_->setGeometry(w - kBadgeBack, top + 22, kBadgeBack, 24);
  // The badge keeps its right edge 14 points in from the back view's, vertically centred.
  const QSizeF fit = bageView_->sizeThatFits(QSizeF());
  const int badgeWidth = std::max(16, static_cast<int>(fit.width()));
  bageView_->setGeometry(kBadgeBack - 14 + 2 - badgeWidth, (24 - 16) / 2, badgeWidth, 16);
  dotImage_->setGeometry(12 + kIcon - 5, (h - kIcon) / 2 - 3, 8, 8);
}

}  // namespace qkl
