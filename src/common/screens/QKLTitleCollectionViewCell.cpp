/*
 * Shows a centred title over a 2-point line, both coloured by setSelected: green when selected,
 * otherwise black text and a white line. The constructor and prepareForReuse both go through
 * setSelected(false), so a reused cell starts out unselected.
 */
#include "common/screens/QKLTitleCollectionViewCell.h"

#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

QKLTitleCollectionViewCell::QKLTitleCollectionViewCell(QWidget* parent)
    : CollectionViewCell("QKLTitleCollectionViewCell", parent),
      titleLabel_(new Label(contentView())),
      bottomLine_(new View(contentView())) {
  titleLabel_->setTextAlignment(Qt::AlignCenter);
  titleLabel_->setTextFont(systemFont(17));
  setSelected(false);
}

void QKLTitleCollectionViewCell::setSelected(bool selected) {
  CollectionViewCell::setSelected(selected);
  const QColor green = QColor::fromRgbF(0.086, 0.576, 0.243);
  bottomLine_->setBackgroundColor(selected ? green : QColor(Qt::white));
  titleLabel_->setTextColor(selected ? green : QColor(Qt::black));
}

void QKLTitleCollectionViewCell::prepareForReuse() {
  CollectionViewCell::prepareForReuse();
  setSelected(false);
}

void QKLTitleCollectionViewCell::layoutSubviews() {
  CollectionViewCell::layoutSubviews();
  // The line takes the bottom 2 points and the title the rest: 38 and 2 in a cell 40 high.
  titleLabel_->setGeometry(0, 0, width(), height() - 2);
  bottomLine_->setGeometry(0, height() - 2, width(), 2);
}

}  // namespace qkl
