#ifndef QKL_COMMON_SCREENS_MENUSUPPORTVIEW_H_
#define QKL_COMMON_SCREENS_MENUSUPPORTVIEW_H_

#include <QPointer>

#include "ui/View.h"

class QMenu;

namespace qkl {

// What the edit-menu view tells its owner.
class MenuSupportViewDelegate {
 public:
  virtual ~MenuSupportViewDelegate() = default;
  virtual void willShowMenu() = 0;
  virtual void copyPressed(QObject* sender) {}
};

// A view that shows the edit menu (copy, delete) on a long press, or the context-menu click of
// a desktop, and reports copy to its delegate. Delete only closes the menu: nothing the view
// shows can be deleted from here.
// Main thread only.
class MenuSupportView : public View {
  Q_OBJECT

 public:
  explicit MenuSupportView(QWidget* parent = nullptr);

  // Not retained.
  void setDelegate(MenuSupportViewDelegate* delegate) { delegate_ = delegate; }
  // Shows the menu at the view (what a long press does). Returns it for tests.
  QMenu* showMenu();
  void copy();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  MenuSupportViewDelegate* delegate_ = nullptr;
  QPointer<QMenu> menu_;
  class QTimer* longPress_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_MENUSUPPORTVIEW_H_
