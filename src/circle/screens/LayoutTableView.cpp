/*
 * Sets up a plain table that knows the feed cells and draws no separators.
 */
#include "circle/screens/LayoutTableView.h"

#include "circle/screens/FeedCells.h"

namespace qkl {

LayoutTableView::LayoutTableView(QWidget* parent) : TableView(TableViewStyle::kPlain, parent) {
  registerFeedCells(*this);
  setSeparatorsVisible(false);
}

}  // namespace qkl
