/*
 * Keeps one page view as a direct child of the content view, found by a child search rather than
 * through a field, and sizes it to fill the cell.
 */
#include "common/screens/QKLPageCollectionCell.h"

#include "common/screens/QKLPageView.h"

namespace qkl {

QKLPageCollectionCell::QKLPageCollectionCell(QWidget* parent) : CollectionViewCell("QKLPageCollectionCell", parent) {}

QKLPageView* QKLPageCollectionCell::pageView() const {
  return contentView()->findChild<QKLPageView*>(QString(), Qt::FindDirectChildrenOnly);
}

void QKLPageCollectionCell::setContentView(QKLPageView* view) {
  // This also covers a reused page being handed back, which is already in place.
  if (!view || pageView()) return;
  view->setParent(contentView());
  view->setGeometry(contentView()->rect());
  view->show();
}

void QKLPageCollectionCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  if (QKLPageView* page = pageView()) page->setGeometry(contentView()->rect());
}

}  // namespace qkl
