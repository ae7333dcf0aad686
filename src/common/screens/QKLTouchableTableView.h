#ifndef QKL_COMMON_SCREENS_QKLTOUCHABLETABLEVIEW_H_
#define QKL_COMMON_SCREENS_QKLTOUCHABLETABLEVIEW_H_

#include <functional>

#include "ui/TableView.h"

namespace qkl {

// A table that reports a tap anywhere on it except on controls (buttons, text fields,
// switches), without taking the tap from its rows: screens end text editing with it.
// Main thread only.
class QKLTouchableTableView : public TableView {
  Q_OBJECT

 public:
  explicit QKLTouchableTableView(TableViewStyle style = TableViewStyle::kPlain, QWidget* parent = nullptr);
  ~QKLTouchableTableView() override;

  void setDidTouched(std::function<void(QKLTouchableTableView&)> block) { didTouched_ = std::move(block); }

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::function<void(QKLTouchableTableView&)> didTouched_;
  quint64 lastTimestamp_ = 0;
  QPointF lastPosition_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTOUCHABLETABLEVIEW_H_
