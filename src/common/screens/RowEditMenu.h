#ifndef QKL_COMMON_SCREENS_ROWEDITMENU_H_
#define QKL_COMMON_SCREENS_ROWEDITMENU_H_

#include <functional>

#include <QPoint>
#include <QPointer>

class QMenu;
class QWidget;

namespace qkl {

// The edit menu of a row of text, which a desktop opens with a context click where a phone takes
// a long press: "复制", and "删除" where the row allows it. The comment rows and the text rows of
// every screen that lists posts show it through here.
enum class RowEditAction { kCopy, kDelete };

// Shows the menu at `at` (in `owner`'s coordinates); the chosen item goes to `chosen` once the
// menu has closed (it may reload the table that holds `owner`). The menu belongs to `owner` and
// deletes itself when closed. Returned for tests.
QMenu* showRowEditMenu(QWidget* owner, QPoint at, bool canDelete, std::function<void(RowEditAction)> chosen);

// The menu of a cell whose row the screen acts on: the screen sets what a chosen item does when
// it fills the cell; a reused cell forgets it, closes an open menu and offers no delete.
// Main thread only.
class RowEditMenuCell {
 public:
  bool canDeleted() const { return canDeleted_; }
  void setCanDeleted(bool can) { canDeleted_ = can; }
  void setMenuAction(std::function<void(RowEditAction)> action) { menuAction_ = std::move(action); }
  // Shows the menu at the middle of the cell's top edge.
  QMenu* showMenu();

 protected:
  explicit RowEditMenuCell(QWidget* cell) : cell_(cell) {}
  ~RowEditMenuCell() = default;
  void resetMenu();

 private:
  QWidget* const cell_;
  bool canDeleted_ = false;
  std::function<void(RowEditAction)> menuAction_;
  QPointer<QMenu> menu_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_ROWEDITMENU_H_
