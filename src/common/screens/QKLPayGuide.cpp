/*
 * Covers its parent widget with a panel of two centred texts and a buy button. Being given a
 * parent triggers event(), which starts watching that host's events and fits the panel to it; each
 * later resize of the host arrives in eventFilter() and fits it again. fitToHost() requests a
 * layout, and layoutSubviews() stacks the texts and the button. A tap goes through gotoBuy() to
 * the stored block.
 */
#include "common/screens/QKLPayGuide.h"

#include <QEvent>

#include "ui/Accessibility.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLPayGuide* QKLPayGuide::initWithTitle(const QString& title, const QString& subTitle, std::function<void()> buyBlock) {
  auto* guide = new QKLPayGuide();
  guide->titleLable_->setText(title);
  guide->subTitleLable_->setText(subTitle);
  guide->buyBlock_ = std::move(buyBlock);
  return guide;
}

QKLPayGuide::QKLPayGuide() {
  setBackgroundColor(QColor(0xf4, 0xf4, 0xf4));
  setAccessibleRole(this, QAccessible::Pane);
  titleLable_ = new Label(this);
  titleLable_->setTextFont(boldSystemFont(17));
  titleLable_->setTextColor(QColor(0x33, 0x33, 0x33));
  titleLable_->setTextAlignment(Qt::AlignCenter);
  titleLable_->setNumberOfLines(0);
  subTitleLable_ = new Label(this);
  subTitleLable_->setTextFont(systemFont(14));
  subTitleLable_->setTextColor(QColor(0x88, 0x88, 0x88));
  subTitleLable_->setTextAlignment(Qt::AlignCenter);
  subTitleLable_->setNumberOfLines(0);
  buyButton_ = new Button(this);
  buyButton_->setTitle(kBuyTitle);
  buyButton_->setAccessibleName(QString::fromUtf8(kBuyTitle));
  buyButton_->setTitleColor(Qt::white);
  buyButton_->setTitleFont(systemFont(16));
  buyButton_->setBackgroundColor(QColor(0x39, 0xb5, 0x4a));
  buyButton_->setCornerRadius(4);
  buyButton_->setTapAction([this] { gotoBuy(); });
}

void QKLPayGuide::gotoBuy() {
  if (buyBlock_) buyBlock_();
}

bool QKLPayGuide::event(QEvent* event) {
  if (event->type() == QEvent::ParentChange) {
    // The filter comes off the old host first, or its events would keep coming here; host_ turns
    // null by itself if the host is destroyed.
    if (host_) host_->removeEventFilter(this);
    host_ = parentWidget();
    if (host_) {
      host_->installEventFilter(this);
      fitToHost();
    }
  }
  return View::event(event);
}

bool QKLPayGuide::eventFilter(QObject* watched, QEvent* event) {
  if (watched == host_ && event->type() == QEvent::Resize) fitToHost();
  return View::eventFilter(watched, event);
}

void QKLPayGuide::fitToHost() {
  if (!host_) return;
  setGeometry(0, 0, host_->width(), host_->height());
  // Keeps the guide above siblings the host already had.
  raise();
  setNeedsLayout();
}

void QKLPayGuide::layoutSubviews() {
  const double width = this->width();
  const double textWidth = std::max(0.0, width - 60);
  const double titleHeight = titleLable_->sizeThatFits(QSizeF(textWidth, 1e6)).height();
  const double subHeight = subTitleLable_->sizeThatFits(QSizeF(textWidth, 1e6)).height();
  // Starts 30% down but at least 40 points: height 600 gives 180, height 100 gives 40. The text
  // heights, measured with practically no height limit, push down what follows.
  double y = std::max(40.0, height() * 0.3);
  titleLable_->setGeometry(QRectF(30, y, textWidth, titleHeight).toRect());
  y += titleHeight + 12;
  subTitleLable_->setGeometry(QRectF(30, y, textWidth, subHeight).toRect());
  y += subHeight + 30;
  buyButton_->setGeometry(QRectF((width - 160) / 2, y, 160, 40).toRect());
}

}  // namespace qkl
