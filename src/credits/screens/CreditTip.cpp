/*
 * Draws a rounded dark strip with a text and an icon, and fades it in and out over a host widget.
 * The constructor sizes the widget around its text; showTip then gives it the strip's geometry,
 * places the children again and animates an opacity effect. The host owns the tip as its Qt
 * parent, but the tip deletes itself once the animation stops, so callers should not keep the
 * returned pointer beyond that.
 */
#include "credits/screens/CreditTip.h"

#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>

#include "credits/CreditTipLayout.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

namespace qkl {
CreditTip::CreditTip(const std::string& tip, QWidget* parent) : QWidget(parent) {
  // Taps pass through to the screen beneath while the tip is visible.
  setAttribute(Qt::WA_TransparentForMouseEvents);
  titleLabel_ = new Label(this);
  titleLabel_->setTextColor(Qt::white);
  titleLabel_->setTextFont(systemFont(14));
  titleLabel_->setTextAlignment(Qt::AlignCenter);
  titleLabel_->setText(tip);
  // The huge bounds let the text be measured without a limit that would wrap it. Rounding up keeps
  // the last fraction of a pixel: 60.2 by 16.5 becomes 61 by 17, and the tip 81 by 25.
  const QSizeF text = titleLabel_->sizeThatFits(QSizeF(1e6, 1e6));
  titleLabel_->resize(static_cast<int>(std::ceil(text.width())), static_cast<int>(std::ceil(text.height())));
  iconView_ = new ImageView(Image::named("credit_flower"), this);
  iconView_->setContentMode(ContentMode::kScaleAspectFit);
  resize(titleLabel_->width() + 20, titleLabel_->height() + 8);
  place();
  setAccessibleName(QString::fromStdString(tip));
}

void CreditTip::place() {
  // Works from the current sizes of the tip and the label, so it must run again after each resize.
  // The icon's position follows from the text's.
  const CreditTipLayout::Rect text = CreditTipLayout::text(width(), height(), titleLabel_->width(), titleLabel_->height());
  const CreditTipLayout::Rect icon = CreditTipLayout::icon(text, height());
  titleLabel_->move(static_cast<int>(text.x), static_cast<int>(text.y));
  iconView_->setGeometry(static_cast<int>(icon.x), static_cast<int>(icon.y), static_cast<int>(icon.width),
                         static_cast<int>(icon.height));
}

double CreditTip::opacity() const {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  // Before showTip installs the effect there is none, and the tip counts as fully opaque.
  return effect ? effect->opacity() : 1;
}

void CreditTip::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  QPainterPath path;
  path.addRoundedRect(QRectF(rect()), 3, 3);
  painter.fillPath(path, QColor::fromRgbF(0.101f, 0.101f, 0.101f, 0.92f));
}

CreditTip* CreditTip::showTip(const std::string& tip) {
  // The window itself hosts the tip: it has the root's frame, and a tip raised on it stands
  // above every screen presented so far.
  return showTip(tip, Window::keyWindow());
}

CreditTip* CreditTip::showTip(const std::string& tip, QWidget* host) {
  if (!host) return nullptr;
  auto* made = new CreditTip(tip, host);
  const CreditTipLayout::Rect strip = CreditTipLayout::strip(host->width(), host->height());
  made->setGeometry(static_cast<int>(strip.x), static_cast<int>(strip.y), static_cast<int>(strip.width),
                    static_cast<int>(strip.height));
  made->place();
  auto* effect = new QGraphicsOpacityEffect(made);
  // Transparent before show(), so the tip does not flash at full strength ahead of the first
  // animation step.
  effect->setOpacity(0);
  made->setGraphicsEffect(effect);
  made->show();
  made->raise();
  auto* animation = new QPropertyAnimation(effect, "opacity", made);
  animation->setDuration(kDurationMs);
  animation->setKeyValueAt(0, 0.0);
  // Key positions are fractions of the duration: of 1500 ms, the first 300 fade in, the tip holds
  // until 1200, and the rest fades out.
  animation->setKeyValueAt(0.2, 1.0);
  animation->setKeyValueAt(0.8, 1.0);
  animation->setKeyValueAt(1, 0.0);
  // Stopped, finished or not: the tip goes, so none stays behind invisible over the screen.
  QObject::connect(animation, &QAbstractAnimation::stateChanged, made, [made](QAbstractAnimation::State now, QAbstractAnimation::State) {
    // Deletion is deferred because this runs inside a signal of the animation, which is itself a
    // child of the tip.
    if (now == QAbstractAnimation::Stopped) made->deleteLater();
  });
  animation->start();
  return made;
}

}  // namespace qkl
