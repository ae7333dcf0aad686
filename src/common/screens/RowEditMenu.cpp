#include "common/screens/RowEditMenu.h"

#include <QCoreApplication>
#include <QMenu>
#include <QWidget>
#include <memory>
#include <utility>

namespace qkl {

QMenu* showRowEditMenu(QWidget* owner, QPoint at, bool canDelete, std::function<void(RowEditAction)> chosen) {
  if (owner == nullptr) return nullptr;
  auto* menu = new QMenu(owner);
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->setAccessibleName(QStringLiteral("编辑菜单"));
  auto run = std::make_shared<std::function<void(RowEditAction)>>(std::move(chosen));
  auto choose = [run](RowEditAction action) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [run, action] {
          if (*run) (*run)(action);
        },
        Qt::QueuedConnection);
  };
  menu->addAction(QStringLiteral("复制"), menu, [choose] { choose(RowEditAction::kCopy); });
  if (canDelete) menu->addAction(QStringLiteral("删除"), menu, [choose] { choose(RowEditAction::kDelete); });
  menu->popup(owner->mapToGlobal(at));
  return menu;
}

QMenu* RowEditMenuCell::showMenu() {
  if (menu_) menu_->close();
  // The item acts on what the cell showed when the menu opened: a copy of the action, which a
  // reuse of the cell meanwhile does not change.
  menu_ = showRowEditMenu(cell_, QPoint(cell_->width() / 2, 0), canDeleted_, menuAction_);
  return menu_;
}

void RowEditMenuCell::resetMenu() {
  canDeleted_ = false;
  menuAction_ = nullptr;
  if (menu_) menu_->close();
}

}  // namespace qkl
