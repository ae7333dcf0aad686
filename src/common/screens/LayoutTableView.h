#ifndef QKL_COMMON_SCREENS_LAYOUTTABLEVIEW_H_
#define QKL_COMMON_SCREENS_LAYOUTTABLEVIEW_H_

#include "ui/TableView.h"

namespace qkl {

// A table of feed rows: it carries the padding and margins the rows are laid out with (points,
// 0 unless the screen sets them) and has every feed cell class registered.
class LayoutTableView : public TableView {
  Q_OBJECT

 public:
  explicit LayoutTableView(QWidget* parent = nullptr);

  double padding = 0;
  double leftMargin = 0;
  double rightMargin = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_LAYOUTTABLEVIEW_H_
