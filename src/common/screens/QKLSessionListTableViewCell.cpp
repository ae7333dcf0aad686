/*
 * Draws a list row as one widget and repaints it part by part. Setters store a value and call
 * update() on the rectangle it occupies; paintEvent later draws the stored state into those same
 * rectangles, so the rect functions are the one place that holds the geometry. Unread records come
 * in through a subscription tied to the cell's reuse and pass through updateBadgeWithCount to the
 * badge, dot, detail and date. The cell owns its icon load, and giving it another icon or reusing
 * it drops that load.
 */
#include "common/screens/QKLSessionListTableViewCell.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPointer>
#include <algorithm>
#include <chrono>
#include <optional>
#include <utility>

#include "common/BadgeCount.h"
#include "common/QKLTimeAgo.h"
#include "common/screens/UIColorHexColors.h"
#include "foundation/Error.h"
#include "foundation/Log.h"
#include "protocol/vq/VqTypes.h"
#include "ui/Fonts.h"
#include "ui/ImageLoader.h"

namespace qkl {
namespace {

constexpr int kIcon = 46;
// Texts start after the margin, the icon and a gap: 12 + 46 + 10 = 68.
constexpr int kLeft = 12 + kIcon + 10;
constexpr int kDateWidth = 80;
constexpr int kBadgeHeight = 16;
constexpr double kBadgeFont = 12;

QColor badgeColor() { return QColor::fromRgbF(0.918f, 0.271f, 0.294f); }

}  // namespace

QKLSessionListTableViewCell::QKLSessionListTableViewCell(std::string identifier)
    : TableViewCell(TableViewCellStyle::kDefault, std::move(identifier)), dot_(Image::named("red_dot")) {
  title_.setFont(systemFont(16));
  title_.setColor(colorWithRGB(0x333333));
  detail_.setFont(systemFont(13));
  detail_.setColor(colorWithRGB(0x999999));
  date_.setFont(systemFont(12));
  date_.setColor(colorWithRGB(0x999999));
  date_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

QKLSessionListTableViewCell::~QKLSessionListTableViewCell() = default;

// Must run before another picture is set: the completion in setIconURL checks that the cell is
// alive, not that its address is still the wanted one, so giving up the handle is what keeps an
// old picture out.
void QKLSessionListTableViewCell::cancelIconLoad() {
  iconLoad_.reset();
  iconURL_.clear();
}

void QKLSessionListTableViewCell::setIcon(const Image& image) {
  cancelIconLoad();
  icon_ = image;
  update(iconRect());
}

void QKLSessionListTableViewCell::setIconURL(const std::string& url, const Image& placeholder) {
  cancelIconLoad();
  icon_ = placeholder;
  update(iconRect());
  iconURL_ = url;
  std::shared_ptr<ImageLoader> loader = ImageLoader::shared();
  // Without a loader the placeholder stays and isLoadingIcon() remains false.
  if (!loader) return;
  QPointer<QKLSessionListTableViewCell> self(this);
  // The flag tells a completion that ran inside load() (a picture in memory) from a later one.
  auto done = std::make_shared<bool>(false);
  auto load = loader->load(url, [self, done, url](const QImage& image, const std::optional<Error>& error) {
    *done = true;
    if (!self) return;
    // A picture wins over an error; with neither, the placeholder stays and nothing is logged.
    if (!image.isNull()) {
      self->icon_ = Image::fromImage(image);
      self->update(self->iconRect());
    } else if (error) {
      QKL_LOG_WARNING("url:{} - error:{}", url, error->reason);
    }
    self->iconLoad_.reset();
  });
  // Storing the handle after the completion has already run would leave isLoadingIcon() true, with
  // nothing left to reset it.
  if (!*done) iconLoad_ = std::move(load);
}

void QKLSessionListTableViewCell::setTitle(const QString& text, QList<QTextLayout::FormatRange> formats) {
  // The result is kept first and setFormats stands left of the ||, so both calls run even when the
  // text has changed.
  const bool changed = title_.setText(text);
  if (title_.setFormats(std::move(formats)) || changed) update(titleRect());
}

void QKLSessionListTableViewCell::setDetail(const QString& text, QList<QTextLayout::FormatRange> formats) {
  const bool changed = detail_.setText(text);
  if (detail_.setFormats(std::move(formats)) || changed) update(detailRect());
}

void QKLSessionListTableViewCell::setDate(const QString& text) {
  if (date_.setText(text)) update(dateRect());
}

void QKLSessionListTableViewCell::listenBadgeWithKey(const std::string& key, Signal<Counts> lists,
                                                     std::function<std::shared_ptr<VQCount>()> totalNoticeCount) {
  if (key.empty()) return;
  key_ = key;
  QPointer<QKLSessionListTableViewCell> self(this);
  disposeOnReuse(lists.subscribeNext([self, totalNoticeCount](const Counts& counts) {
    // A list is judged by its front record alone; the records behind it are not looked at.
    if (!self || !counts || counts->empty() || !counts->front()) return;
    const std::string first = counts->front()->key().value_or("");
    const bool notice = self->key_ == "main.classNotice";
    // One-way match: a cell on "main.classNotice" also takes lists led by "main.schoolNotice", but
    // a cell on "main.schoolNotice" ignores those led by "main.classNotice".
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
  // An unset field means no change. dotShown_ is the opposite of dotHidden, so equal values mean
  // the dot is out of date: hidden = true with shown = true flips shown to false.
  if (update.dotHidden && dotShown_ == *update.dotHidden) {
    dotShown_ = !*update.dotHidden;
    this->update(dotRect());
    updateDescription();
  }
  if (update.badgeText) setBadgeText(QString::fromStdString(*update.badgeText));
  // A null record can still change the badge and dot above, but has no texts to give. Empty
  // content or a time of 0 leaves the text already in the row.
  if (!count) return;
  if (count->content() && !count->content()->empty()) setDetail(QString::fromStdString(*count->content()));
  if (count->time() != 0) setDate(QString::fromStdString(qklShortDateString(Clock::TimePoint(std::chrono::seconds(count->time())))));
}

void QKLSessionListTableViewCell::setBadgeText(const QString& text) {
  // The same text is left alone: a reused row is filled again on every scroll step.
  if (text == badge_ || (!badgeShown() && (text.isEmpty() || text == QStringLiteral("0")))) {
    badge_ = text;
    return;
  }
  // Taken before badge_ changes, since both rectangles depend on it and the old badge's area has
  // to be repainted too.
  const QRect before = badgeRect().united(detailRect());
  badge_ = text;
  badgeTextWidth_ = badgeShown() ? QFontMetricsF(systemFont(kBadgeFont)).horizontalAdvance(badge_) : 0;
  // The detail beside the badge ends before it.
  update(before.united(badgeRect()).united(detailRect()));
  updateDescription();
}

void QKLSessionListTableViewCell::updateDescription() {
  const QString description = badgeShown() ? badge_ : dotShown_ ? QStringLiteral("新") : QString();
  if (accessibleDescription() != description) setAccessibleDescription(description);
}

void QKLSessionListTableViewCell::prepareForReuse() {
  TableViewCell::prepareForReuse();
  cancelIconLoad();
  icon_ = Image();
  setTitle(QString());
  setDetail(QString());
  setDate(QString());
  // The dot has no setter, so it is cleared and repainted by hand.
  if (dotShown_) {
    dotShown_ = false;
    update(dotRect());
  }
  setBadgeText(QStringLiteral("0"));
  // Needed after a lone dot: setBadgeText returns early when no badge was shown, which would leave
  // the dot's description in place.
  updateDescription();
  key_.clear();
  update(iconRect());
}

QRect QKLSessionListTableViewCell::iconRect() const { return QRect(12, (height() - kIcon) / 2, kIcon, kIcon); }

QRect QKLSessionListTableViewCell::titleRect() const {
  // The text block is 44 high: title 22, gap 2, detail 20. In a row 320 wide the title gets 320 -
  // 68 - 12 - 80 - 6 = 154; a very narrow row gives 0, not a negative width.
  return QRect(kLeft, (height() - 44) / 2, std::max(0, width() - kLeft - 12 - kDateWidth - 6), 22);
}

QRect QKLSessionListTableViewCell::detailRect() const {
  return QRect(kLeft, (height() - 44) / 2 + 24, std::max(0, width() - kLeft - 12 - (badgeShown() ? 30 : 0)), 20);
}

QRect QKLSessionListTableViewCell::dateRect() const { return QRect(width() - 12 - kDateWidth, (height() - 44) / 2, kDateWidth, 22); }

QRect QKLSessionListTableViewCell::badgeRect() const {
  if (!badgeShown()) return QRect();
  // Its right edge 12 points in from the row's, under the date.
  const int badgeWidth = std::max(kBadgeHeight, static_cast<int>(std::max(16.0, badgeTextWidth_ + 10)));
  return QRect(width() - 12 - badgeWidth, (height() - 44) / 2 + 22 + (24 - kBadgeHeight) / 2, badgeWidth, kBadgeHeight);
}

// Straddles the icon's top right corner: the icon spans 12 to 58 across, the dot 53 to 61.
QRect QKLSessionListTableViewCell::dotRect() const { return QRect(12 + kIcon - 5, (height() - kIcon) / 2 - 3, 8, 8); }

QStringList QKLSessionListTableViewCell::drawnTexts() const { return {title_.text(), date_.text(), detail_.text()}; }

void QKLSessionListTableViewCell::paintEvent(QPaintEvent* event) {
  TableViewCell::paintEvent(event);
  QPainter painter(this);
  if (!icon_.isNull()) {
    const QRect place = iconRect();
    // Fills the square and crops the excess evenly: a 100 x 50 picture scales to 92 x 46 and
    // starts 23 points left of the square, with the clip cutting both sides. The restore below
    // keeps that clip off the texts.
    const QSizeF scaled = icon_.size().scaled(QSizeF(place.size()), Qt::KeepAspectRatioByExpanding);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setClipRect(place);
    icon_.draw(painter, QRectF(place.left() + (place.width() - scaled.width()) / 2,
                               place.top() + (place.height() - scaled.height()) / 2, scaled.width(), scaled.height()));
    painter.restore();
  }
  title_.draw(painter, titleRect());
  date_.draw(painter, dateRect());
  detail_.draw(painter, detailRect());
  if (badgeShown()) {
    const QRectF place = badgeRect();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(badgeColor());
    painter.drawRoundedRect(place, place.height() / 2, place.height() / 2);
    painter.setPen(Qt::white);
    painter.setFont(systemFont(kBadgeFont));
    painter.drawText(place, Qt::AlignCenter, badge_);
    painter.restore();
  }
  // Drawn after the icon, which it overlaps.
  if (dotShown_ && !dot_.isNull()) {
    painter.setRenderHint(QPainter::Antialiasing);
    dot_.draw(painter, QRectF(dotRect()));
  }
}

}  // namespace qkl
