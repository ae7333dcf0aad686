/*
 * Opens one popup menu from two triggers: a context-menu event, or a press held for 500 ms. A
 * press starts a single-shot timer and the release stops it, so a shorter press shows nothing. The
 * delegate hears of the menu before it is built.
 */
#include "common/screens/MenuSupportView.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>

namespace qkl {

MenuSupportView::MenuSupportView(QWidget* parent) : View(parent), longPress_(new QTimer(this)) {
  longPress_->setSingleShot(true);
  longPress_->setInterval(500);
  connect(longPress_, &QTimer::timeout, this, [this] { showMenu(); });
}

QMenu* MenuSupportView::showMenu() {
  setFocus(Qt::OtherFocusReason);
  if (delegate_) delegate_->willShowMenu();
  // Deleted later rather than at once, as the old menu may still be handling an event.
  if (menu_) menu_->deleteLater();
  menu_ = new QMenu(this);
  menu_->addAction(QStringLiteral("拷贝"), this, [this] { copy(); });
  menu_->addAction(QStringLiteral("删除"), this, [] {});
  menu_->popup(mapToGlobal(QPoint(width() / 2, 0)));
  return menu_;
}

void MenuSupportView::copy() {
  if (delegate_) delegate_->copyPressed(this);
}

void MenuSupportView::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  showMenu();
}

void MenuSupportView::mousePressEvent(QMouseEvent* event) {
  longPress_->start();
  View::mousePressEvent(event);
}

void MenuSupportView::mouseReleaseEvent(QMouseEvent* event) {
  longPress_->stop();
  View::mouseReleaseEvent(event);
}

}  // namespace qkl
