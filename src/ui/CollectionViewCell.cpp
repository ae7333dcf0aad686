/*
 * Holds one grid item's content view, selection and disposables, and reports a completed left
 * click to the enclosing CollectionView, which finds the item's path and tells its delegate.
 */
#include "ui/CollectionViewCell.h"

#include <QMouseEvent>

#include "ui/CollectionView.h"

namespace qkl {

CollectionViewCell::CollectionViewCell(std::string reuseIdentifier, QWidget* parent)
    : View(parent), reuseIdentifier_(std::move(reuseIdentifier)), contentView_(new View(this)) {}

CollectionViewCell::~CollectionViewCell() { itemDisposables_.dispose(); }

void CollectionViewCell::setSelected(bool selected) {
  selected_ = selected;
  update();
}

void CollectionViewCell::disposeOnReuse(Disposable disposable) { itemDisposables_.add(std::move(disposable)); }

void CollectionViewCell::prepareForReuse() {
  itemDisposables_.dispose();
  itemDisposables_ = CompositeDisposable();
  // Set directly rather than through setSelected(), so a subclass's override does not run here.
  selected_ = false;
}

void CollectionViewCell::layoutSubviews() { contentView_->setGeometry(rect()); }

// Accepting the press makes Qt send the matching release to this cell.
void CollectionViewCell::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CollectionViewCell::mouseReleaseEvent(QMouseEvent* event) {
  // Releasing outside the cell cancels the tap.
  if (event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint())) return;
  for (QWidget* widget = parentWidget(); widget; widget = widget->parentWidget()) {
    if (auto* collection = qobject_cast<CollectionView*>(widget)) {
      collection->cellTapped(this);
      return;
    }
  }
}

}  // namespace qkl
