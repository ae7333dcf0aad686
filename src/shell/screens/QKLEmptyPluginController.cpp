/*
 * Shows a tip with a button over a light grey view and passes the button's tap to the callback
 * given at construction.
 */
#include "shell/screens/QKLEmptyPluginController.h"

#include <QWidget>

#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"

namespace qkl {

QKLEmptyPluginController::QKLEmptyPluginController(std::function<void()> openStore)
    : openStore_(std::move(openStore)) {}

void QKLEmptyPluginController::loadView() {
  auto* view = new QWidget;
  view->setAutoFillBackground(true);
  QPalette palette = view->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.949f, 0.949f, 0.949f));
  view->setPalette(palette);
  setView(view);
}

void QKLEmptyPluginController::viewDidLoad() {
  showTip(view(), QString::fromUtf8(kTip), std::nullopt);
  // The lookup comes after showTip, and the button is set up only when a tip is found.
  if (QNTipView* tip = tipView(view())) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    // The weak pointer keeps the button from owning the controller; a tap after the controller is
    // gone does nothing.
    tip->setActionTitle(QString::fromUtf8(kActionTitle), [weak] {
      if (auto self = std::static_pointer_cast<QKLEmptyPluginController>(weak.lock())) self->updateTapped();
    });
  }
}

void QKLEmptyPluginController::viewDidLayoutSubviews() {
  if (QNTipView* tip = tipView(view())) {
    tip->setGeometry(view()->rect());
    tip->setNeedsLayout();
  }
}

void QKLEmptyPluginController::updateTapped() {
  if (openStore_) openStore_();
}

}  // namespace qkl
