/*
 * Builds a plain grey page with two centred texts: a fixed message and, under it in smaller type,
 * the reason handed over at construction, which can be selected for copying. The title is set at
 * once, while the widgets are made in loadView(), which passes the finished view to setView()
 * last.
 */
#include "app/WebUnavailableController.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

namespace qkl {

WebUnavailableController::WebUnavailableController(std::string reason) : reason_(std::move(reason)) {
  setTitle("网页");
}

void WebUnavailableController::loadView() {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor(0xf2, 0xf2, 0xf2));
  view->setPalette(palette);
  auto* message = new QLabel(QString::fromUtf8(kMessage), view);
  message->setObjectName(QStringLiteral("message"));
  message->setAlignment(Qt::AlignCenter);
  message->setWordWrap(true);
  message->setStyleSheet(QStringLiteral("color: #666666; font-size: 16px;"));
  auto* detail = new QLabel(QString::fromStdString(reason_), view);
  detail->setObjectName(QStringLiteral("reason"));
  detail->setAlignment(Qt::AlignCenter);
  detail->setWordWrap(true);
  detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
  detail->setStyleSheet(QStringLiteral("color: #999999; font-size: 12px;"));
  auto* layout = new QVBoxLayout(view);
  layout->setContentsMargins(24, 0, 24, 0);
  // Stretches of 2 above and 3 below put the texts a little above the middle: 500 spare pixels
  // split into 200 and 300.
  layout->addStretch(2);
  layout->addWidget(message);
  layout->addSpacing(12);
  layout->addWidget(detail);
  layout->addStretch(3);
  setView(view);
}

}  // namespace qkl
