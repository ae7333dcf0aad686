/*
 * Keeps at most one current overlay, reached through currentOverlay(), and draws its image and
 * text by hand. The static calls either replace the overlay through show() or change the one that
 * is up, then pass through setContent(), which sets the timer, geometry and accessible name
 * together. place(), panelRect() and paintEvent() have to agree on the panel's size, so the first
 * two share panelSize() and the third draws inside panelRect(). Removal is deferred with
 * deleteLater(), while the current pointer is cleared at once.
 */
#include "common/screens/ProgressOverlay.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTimer>
#include <QTimerEvent>
#include <cmath>

#include "common/TipLayout.h"
#include "common/screens/OverlayHost.h"
#include "ui/Accessibility.h"
#include "ui/Fonts.h"
#include "ui/Image.h"

namespace qkl {
namespace {

// Returns a reference so callers can reassign it. The holder is allocated on first use and never
// deleted, so no destructor runs for it at exit; the QPointer turns null by itself when the
// overlay is destroyed.
QPointer<ProgressOverlay>& currentOverlay() {
  static auto* overlay = new QPointer<ProgressOverlay>;
  return *overlay;
}

}  // namespace

ProgressOverlay::ProgressOverlay(QWidget* host) : View(host) {
  setAttribute(Qt::WA_TransparentForMouseEvents, false);
  setFont(systemFont(14));
  setAccessibleRole(this, QAccessible::AlertMessage);
}

// The new overlay becomes current even without a host, so callers can use the result, or
// current(), without a null check.
ProgressOverlay* ProgressOverlay::show() {
  hide();
  QWidget* host = rootView();
  auto* overlay = new ProgressOverlay(host);
  currentOverlay() = overlay;
  if (host) {
    overlay->place();
    overlay->QWidget::show();
    overlay->raise();
  }
  return overlay;
}

ProgressOverlay* ProgressOverlay::current() { return currentOverlay().data(); }

void ProgressOverlay::showLoading() { show()->setContent("loading", QString(), true); }

void ProgressOverlay::showLoadingWithTip(const QString& text) {
  // Builds a fresh overlay first; the next line only replaces its empty text, and the running
  // rotation timer is kept.
  showLoading();
  current()->setContent("loading", text, true);
}

void ProgressOverlay::showTip(const QString& text) {
  ProgressOverlay* overlay = show();
  overlay->setContent({}, text, false);
  overlay->hideAfter(textTipDuration(text.toStdString()));
}

// Reuses the overlay that is up instead of making one, so it does nothing when none is showing.
void ProgressOverlay::showCompleted() {
  ProgressOverlay* overlay = current();
  if (!overlay) return;
  overlay->setContent("37x-Checkmark", QStringLiteral("完成"), false);
  overlay->hideAfter(2);
}

void ProgressOverlay::showWithImage(const std::string& imageName, const QString& title) {
  ProgressOverlay* overlay = show();
  overlay->setContent(imageName, title, false);
  overlay->hideAfter(1.5);
}

void ProgressOverlay::showWithLook(const Look& look, const std::string& imageName, const QString& text,
                                   bool rotating, std::optional<double> seconds) {
  ProgressOverlay* overlay = show();
  // Must come before setContent(), whose place() reads look_.blocksTouches to choose between the
  // panel's size and the whole host.
  overlay->look_ = look;
  overlay->setContent(imageName, text, rotating);
  if (seconds) overlay->hideAfter(*seconds);
}

void ProgressOverlay::resetAnimation() {
  ProgressOverlay* overlay = current();
  if (!overlay || !overlay->rotating_) return;
  overlay->angle_ = 0;
  overlay->update();
}

void ProgressOverlay::hide() {
  ProgressOverlay* overlay = current();
  // Cleared before the deferred deletion, so current() is null at once although the widget lives
  // until the event loop runs.
  currentOverlay() = nullptr;
  if (overlay) overlay->deleteLater();
}

// The timer may outlive the overlay, hence the guarded pointer. The comparison with the current
// overlay keeps a late timer of a replaced overlay from clearing its successor. 1.5 s becomes 1500
// ms.
void ProgressOverlay::hideAfter(double seconds) {
  QPointer<ProgressOverlay> self(this);
  QTimer::singleShot(static_cast<int>(std::lround(seconds * 1000)), [self] {
    if (!self) return;
    if (currentOverlay() == self) currentOverlay() = nullptr;
    self->deleteLater();
  });
}

void ProgressOverlay::setContent(const std::string& imageName, const QString& text, bool rotating) {
  imageName_ = imageName;
  text_ = text;
  rotating_ = rotating;
  // Timer id 0 means not running, so repeated rotating content does not start a second timer,
  // which would leave the first one's id lost.
  if (rotating_ && !timer_) timer_ = startTimer(16);
  if (!rotating_ && timer_) {
    killTimer(timer_);
    timer_ = 0;
  }
  place();
  update();
  // The text is drawn, not a label: it is the overlay's name, read out as it appears.
  setAccessibleName(text_);
  announceAccessibly(this);
}

namespace {

// Sizes the panel for one line of text, at most 20 points from each host side. An image alone
// gives 100 by 92 (60 + 32); a text 200 wide without an image gives 232 by the line height plus
// 40. On a host 375 wide the width stops at 335.
QSize panelSize(const QFont& font, const std::string& imageName, const QString& text, int hostWidth) {
  const QFontMetricsF metrics(font);
  const double textWidth = text.isEmpty() ? 0 : metrics.horizontalAdvance(text);
  const double width = std::min(hostWidth - 40.0, std::max(imageName.empty() ? 0.0 : 100.0, textWidth + 32));
  const double height = (imageName.empty() ? 0 : 60) + (text.isEmpty() ? 0 : metrics.height() + 8) + 32;
  return QSize(static_cast<int>(width), static_cast<int>(height));
}

}  // namespace

void ProgressOverlay::place() {
  QWidget* host = parentWidget();
  if (!host) return;
  // A blocking look covers the host so the overlay receives its touches; otherwise the widget is
  // only as large as the panel, and touches beside it reach the screen.
  if (look_.blocksTouches) {
    setGeometry(host->rect());
    return;
  }
  const QSize size = panelSize(font(), imageName_, text_, host->width());
  setGeometry((host->width() - size.width()) / 2, (host->height() - size.height()) / 2, size.width(), size.height());
}

QRect ProgressOverlay::panelRect() const {
  if (!look_.blocksTouches) return rect();
  const QSize size = panelSize(font(), imageName_, text_, width());
  return QRect((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height());
}

// Each 16 ms tick adds 11.52 degrees, so the step here and the interval in setContent() must
// change together. After 31 ticks the angle is 357.12; the next wraps to 8.64.
void ProgressOverlay::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_) return;
  // One turn every 0.5 s.
  angle_ = std::fmod(angle_ + 360.0 * 16 / 500, 360.0);
  update();
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(look_.background);
  const QRect panel = panelRect();
  painter.drawRoundedRect(panel, 8, 8);
  painter.translate(panel.topLeft());
  // The 16 of top padding, the 44 image box and a 16 gap make up the 60 that panelSize() reserves.
  // The text rectangle left over is the line height plus 8, with or without an image.
  double y = 16;
  if (!imageName_.empty()) {
    const Image image = Image::named(imageName_);
    const QRectF box((panel.width() - 44) / 2.0, y, 44, 44);
    painter.save();
    // Moves the origin to the box's centre and back, so the image turns about its middle.
    painter.translate(box.center());
    painter.rotate(angle_);
    painter.translate(-box.center());
    image.draw(painter, box);
    painter.restore();
    y += 60;
  }
  if (!text_.isEmpty()) {
    painter.setPen(look_.foreground);
    painter.setFont(font());
    painter.drawText(QRectF(0, y, panel.width(), panel.height() - y - 16), Qt::AlignHCenter | Qt::AlignVCenter, text_);
  }
}

}  // namespace qkl
