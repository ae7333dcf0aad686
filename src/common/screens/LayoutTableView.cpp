#include "common/screens/LayoutTableView.h"

#include "common/screens/FeedCells.h"

namespace qkl {

LayoutTableView::LayoutTableView(QWidget* parent) : TableView(TableViewStyle::kPlain, parent) {
  registerFeedCells(*this);
  setSeparatorsVisible(false);
  // A tap in the feed leaves the focus in the comment bar while it is open: the tapped row or
  // button decides whether the bar closes (a tap on a row or a second tap on "评论" does).
  setFocusPolicy(Qt::TabFocus);
}

}  // namespace qkl
