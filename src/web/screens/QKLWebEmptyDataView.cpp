/*
 * Stacks a centred message over a refresh button and keeps the widget as large as its parent. A
 * click goes through refresh() to the stored callback, which receives the view itself and so can
 * act on it. The constructor also installs the view as an event filter on its parent, because Qt
 * does not notify a child when the parent is resized.
 */
#include "web/screens/QKLWebEmptyDataView.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/Fonts.h"

namespace qkl {

QKLWebEmptyDataView* QKLWebEmptyDataView::initWithErrorInfo(const QString& info, RefreshBlock refresh,
                                                            QWidget* parent) {
  return new QKLWebEmptyDataView(info, std::move(refresh), parent);
}

QKLWebEmptyDataView::QKLWebEmptyDataView(const QString& info, RefreshBlock refresh, QWidget* parent)
    : QWidget(parent),
      infoLabel_(new QLabel(info, this)),
      refreshButton_(new QPushButton(QStringLiteral("刷新"), this)),
      tapOnRefreshButtonBlock_(std::move(refresh)) {
  setAutoFillBackground(true);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
  setPalette(palette);
  infoLabel_->setAlignment(Qt::AlignCenter);
  infoLabel_->setStyleSheet(QStringLiteral("color: #999999; font-size: 16px;"));
  refreshButton_->setFixedSize(120, 36);
  refreshButton_->setStyleSheet(QStringLiteral(
      "QPushButton { color: #39b54a; border: 1px solid #39b54a; border-radius: 4px; background: white; "
      "font-size: 15px; }"));
  auto* layout = new QVBoxLayout(this);
  // The stretches 2 and 3 set the content above the middle: of 500 spare pixels, 200 go above and
  // 300 below.
  layout->addStretch(2);
  layout->addWidget(infoLabel_, 0, Qt::AlignHCenter);
  layout->addSpacing(16);
  layout->addWidget(refreshButton_, 0, Qt::AlignHCenter);
  layout->addStretch(3);
  connect(refreshButton_, &QPushButton::clicked, this, [this] { this->refresh(); });
  if (parent != nullptr) {
    parent->installEventFilter(this);
    setGeometry(0, 0, parent->width(), parent->height());
  }
  // A child added to a parent that is already visible stays hidden until shown.
  raise();
  show();
}

void QKLWebEmptyDataView::refresh() {
  if (tapOnRefreshButtonBlock_) tapOnRefreshButtonBlock_(this);
}

bool QKLWebEmptyDataView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) {
    setGeometry(0, 0, parentWidget()->width(), parentWidget()->height());
  }
  // The resize is observed, not consumed, so the parent still handles it.
  return QWidget::eventFilter(watched, event);
}

}  // namespace qkl
