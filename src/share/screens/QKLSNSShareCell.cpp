/*
 * Lays out one tappable share target, icon square above title, and calls the stored callback when
 * a left click ends inside it.
 */
#include "share/screens/QKLSNSShareCell.h"

#include <QLabel>
#include <QMouseEvent>

namespace qkl {

// The mask must be created before the cover label, which is its child.
QKLSNSShareCell::QKLSNSShareCell(QWidget* parent)
    : QWidget(parent), coverMask_(new QWidget(this)), cover_(new QLabel(coverMask_)), title_(new QLabel(this)) {
  setFixedSize(kWidth, kHeight);
  coverMask_->setObjectName(QStringLiteral("coverMask"));
  // The id selector keeps the background and rounding off the label inside.
  coverMask_->setStyleSheet(QStringLiteral("#coverMask { background: rgb(252, 253, 254); border-radius: 12px; }"));
  cover_->setAlignment(Qt::AlignCenter);
  title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    title_->setStyleSheet(QStringLiteral("color: rgb(102, 102, 102); font-size: 12px;"));
}

void QKLSNSShareCell::resizeEvent(QResizeEvent*) {
  const int w = width();
  coverMask_->setGeometry(0, 0, w, w);
  cover_->setGeometry(0, 0, w, w);
  // With the fixed width of 60 the title starts at 68 and ends at 85, the cell's height.
  title_->setGeometry(0, w + 8, w, 17);
}

void QKLSNSShareCell::mouseReleaseEvent(QMouseEvent* event) {
  // Qt sends the release to the widget that was pressed even when the pointer has left it, so
  // dragging off the cell cancels the tap.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped_) tapped_();
}

}  // namespace qkl
