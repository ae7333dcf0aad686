#ifndef QKL_COMMON_SCREENS_QKLSELECTEDPOPVIEW_H_
#define QKL_COMMON_SCREENS_QKLSELECTEDPOPVIEW_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/View.h"

namespace qkl {

class TableView;

// A single-choice list that drops down from under the navigation bar over a dimmed screen, the
// chosen row in green. A tap on the dimmed area (or above it) dismisses it; a tap on a row only
// reports a new choice: the screen's block decides whether to dismiss. Made with new; it
// deletes itself once dismissed (or goes with the window).
// Main thread only.
class QKLSelectedPopView : public View, public TableViewDataSource, public TableViewDelegate {
  Q_OBJECT

 public:
  QKLSelectedPopView(std::vector<std::string> titles, std::function<void(int64_t)> selectedBlock,
                     std::function<void()> willDismissBlock);
  ~QKLSelectedPopView() override;

  int64_t selectedIndex() const { return selectedIndex_; }
  // -1: no row is marked.
  void setSelectedIndex(int64_t index);
  void setSelectedBlock(std::function<void(int64_t)> block) { selectedBlock_ = std::move(block); }
  void setWillDismissBlock(std::function<void()> block) { willDismissBlock_ = std::move(block); }

  void show();
  void dismiss();

  TableView* tableView() const { return tableView_; }
  // The list's height: 44 a row, at most five rows (then it scrolls).
  double listHeight() const;

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  std::vector<std::string> titles_;
  int64_t selectedIndex_ = -1;
  std::function<void(int64_t)> selectedBlock_;
  std::function<void()> willDismissBlock_;
  TableView* tableView_ = nullptr;
  bool dismissing_ = false;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLSELECTEDPOPVIEW_H_
