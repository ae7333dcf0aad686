/*
 * Shows the unread state of one row, fed either by a subscription to the count source or by a
 * single read of its stored counts. Both paths end in updateBadgeWithCount(), which turns a count
 * into a dot change, a text change or both. updateBadge() reads with the key that
 * listenBadgeWithKey() stored, so that call has to come first.
 */
#include "common/screens/QKLIconValue1Cell.h"

#include <QMetaObject>
#include <QPointer>

#include "common/BadgeCount.h"
#include "ui/Fonts.h"

namespace qkl {

QKLIconValue1Cell::QKLIconValue1Cell(std::string reuseIdentifier, QWidget* parent)
    : QKLBaseCell(std::move(reuseIdentifier), parent) {
  icon_ = new ImageView(contentView());
  title_ = new Label(contentView());
  title_->setTextFont(systemFont(16));
  badgeViewBack_ = new View(contentView());
  dotImage_ = new ImageView(Image::named("red_dot"), contentView());
  dotImage_->hide();
  bageView_ = new QKLBadgeView(badgeViewBack_);
  bageView_->setGeometry(0, 0, 16, 16);
  bageView_->setBadgeColor(QColor::fromRgbF(0.918f, 0.271f, 0.294f));
  bageView_->setText(QStringLiteral("0"));
}

void QKLIconValue1Cell::listenBadgeWithKey(const std::string& key, const ProfileCountSource& source) {
  if (key.empty()) return;
  key_ = key;
  follower_.dispose();
  // The callback holds a guarded pointer, not this, so a delivery after the cell is destroyed does
  // nothing.
  QPointer<QKLIconValue1Cell> self(this);
  follower_ = source.remoteNoticeProfile().subscribeNext([self](const ProfileCountSource::Counts& counts) {
    if (!self || !counts || counts->empty() || !counts->front()) return;
    if (counts->front()->key().value_or("") != self->key_) return;
    self->updateBadgeWithCount(*counts->front());
  });
  disposeOnReuse(follower_);
}

void QKLIconValue1Cell::updateBadge(const ProfileCountSource& source) {
  ProfileCountSource::Counts counts = source.fetchUserCountWithKey(key_);
  if (counts && !counts->empty() && counts->front()) updateBadgeWithCount(*counts->front());
}

void QKLIconValue1Cell::updateBadgeWithCount(const VQCount& count) {
  const BadgeUpdate update = badgeUpdateForCount(count);
  // An unset field leaves its part of the badge as it is, so a count can change the dot without
  // touching the text.
  if (update.dotHidden) dotImage_->setVisible(!*update.dotHidden);
  if (update.badgeText) setBadgeText(QString::fromStdString(*update.badgeText));
}

void QKLIconValue1Cell::setBadgeText(const QString& text) {
  QPointer<QKLIconValue1Cell> self(this);
  const uint64_t generation = generation_;
  QMetaObject::invokeMethod(
      this,
      [self, text, generation] {
        // Tested when the queued call runs, not when it is posted: a text posted at generation 3
        // is dropped if the cell has reached 4 by then.
        if (!self || self->generation_ != generation || self->bageView_->text() == text) return;
        self->bageView_->setText(text);
      },
      Qt::QueuedConnection);
}

void QKLIconValue1Cell::prepareForReuse() {
  QKLBaseCell::prepareForReuse();
  ++generation_;
  follower_ = Disposable();
  title_->setText(QString());
  dotImage_->hide();
  bageView_->setText(QStringLiteral("0"));
}

void QKLIconValue1Cell::layoutSubviews() {
  QKLBaseCell::layoutSubviews();
  const int h = height();
  const double right = contentView()->width() - rightMargin();
  icon_->setGeometry(15, (h - 28) / 2, 28, 28);
  // With right at 360 the title spans 55 to 300, the badge area 300 to 360 and the dot 336 to 344.
  title_->setGeometry(55, 0, static_cast<int>(right - 55 - 60), h);
  badgeViewBack_->setGeometry(static_cast<int>(right - 60), 0, 60, h);
  // Right edge of the badge 14 points in from the back view's right edge, vertically centred.
  const QSize badge = bageView_->size();
  bageView_->move(badgeViewBack_->width() - 14 - badge.width(), (h - badge.height()) / 2);
  dotImage_->setGeometry(static_cast<int>(right - 24), (h - 8) / 2, 8, 8);
}

}  // namespace qkl
