/*
 * Draws columns of text rows around a fixed middle line and turns them by wheel, drag or tap.
 * reloadAllComponents() caches the row counts and fits the selection to them, and painting and
 * input work from that cache. User input goes through userSelectRow(), which clamps the row and
 * notifies, while selectRow() changes the selection silently.
 */
#include "common/screens/PickerView.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

PickerView::PickerView(QWidget* parent) : View(parent) { setBackgroundColor(Qt::white); }

void PickerView::reloadAllComponents() {
  const int n = components_ ? std::max(components_(), 0) : 0;
  // resize() keeps the earlier choices and starts new columns at row 0. selected_ and counts_ must
  // stay the same length, as both are indexed by component.
  selected_.resize(static_cast<size_t>(n), 0);
  counts_.assign(static_cast<size_t>(n), 0);
  for (int c = 0; c < n; ++c) {
    counts_[static_cast<size_t>(c)] = rows_ ? std::max(rows_(c), 0) : 0;
    int& row = selected_[static_cast<size_t>(c)];
    // When a column shrinks from 31 rows to 28, a selection of 30 becomes 27. An empty column
    // holds 0, which selectedRow() reports as -1.
    row = std::clamp(row, 0, std::max(counts_[static_cast<size_t>(c)] - 1, 0));
  }
  update();
}

int PickerView::selectedRow(int component) const {
  if (component < 0 || component >= numberOfComponents()) return -1;
  return counts_[static_cast<size_t>(component)] == 0 ? -1 : selected_[static_cast<size_t>(component)];
}

void PickerView::selectRow(int row, int component, bool) {
  if (component < 0 || component >= numberOfComponents()) return;
  const int count = counts_[static_cast<size_t>(component)];
  if (row < 0 || row >= count) return;
  selected_[static_cast<size_t>(component)] = row;
  update();
}

void PickerView::userSelectRow(int row, int component) {
  if (component < 0 || component >= numberOfComponents()) return;
  const int count = counts_[static_cast<size_t>(component)];
  if (count == 0) return;
  row = std::clamp(row, 0, count - 1);
  // Turning past either end clamps back to the current row, and the callback does not run for it.
  if (row == selected_[static_cast<size_t>(component)]) return;
  // The selection is stored before the callback, so selectedRow() already gives the new row there,
  // and the callback may reload the columns.
  selectRow(row, component, true);
  if (didSelect_) didSelect_(row, component);
}

int PickerView::componentAt(double x) const {
  const int n = numberOfComponents();
  if (n == 0 || width() <= 0) return -1;
  // At width 300 with three columns, x = 150 falls in column 1; x = 300 would give 3 and is
  // clamped to 2.
  return std::clamp(static_cast<int>(x * n / width()), 0, n - 1);
}

void PickerView::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  const int n = numberOfComponents();
  const double middle = height() / 2.0;
  painter.setPen(QPen(QColor(0xdd, 0xdd, 0xdd), 1));
  painter.drawLine(QPointF(0, middle - kRowHeight / 2), QPointF(width(), middle - kRowHeight / 2));
  painter.drawLine(QPointF(0, middle + kRowHeight / 2), QPointF(width(), middle + kRowHeight / 2));
  if (n == 0 || !title_) return;
  const double columnWidth = static_cast<double>(width()) / n;
  for (int c = 0; c < n; ++c) {
    const int selected = selected_[static_cast<size_t>(c)];
    // Enough rows to fill half the height plus one: at height 216 that is 108 / 36 + 1 = 4 on each
    // side.
    const int reach = static_cast<int>(std::ceil(middle / kRowHeight)) + 1;
    for (int r = selected - reach; r <= selected + reach; ++r) {
      if (r < 0 || r >= counts_[static_cast<size_t>(c)]) continue;
      const int distance = std::abs(r - selected);
      painter.setFont(systemFont(distance == 0 ? 21 : 18));
      painter.setPen(distance == 0 ? QColor(Qt::black) : QColor(0xa0, 0xa0, 0xa0));
      const QRectF cell(c * columnWidth, middle - kRowHeight / 2 + (r - selected) * kRowHeight, columnWidth, kRowHeight);
      painter.drawText(cell, Qt::AlignCenter, QString::fromStdString(title_(r, c)));
    }
  }
}

void PickerView::wheelEvent(QWheelEvent* event) {
  const int c = componentAt(event->position().x());
  if (c < 0) return;
  userSelectRow(selected_[static_cast<size_t>(c)] + (event->angleDelta().y() > 0 ? -1 : 1), c);
  event->accept();
}

void PickerView::mousePressEvent(QMouseEvent* event) { pressY_ = event->position().y(); }

void PickerView::mouseReleaseEvent(QMouseEvent* event) {
  const int c = componentAt(event->position().x());
  if (c < 0) return;
  const double dragged = event->position().y() - pressY_;
  int steps = 0;
  if (std::fabs(dragged) > kRowHeight / 3) {
    // Pulling down brings earlier rows to the middle, hence the minus: 40 down gives -1. A pull of
    // 15 counts as a drag but rounds to no step.
    steps = -static_cast<int>(std::lround(dragged / kRowHeight));
  } else {
    // Counts rows from the top of the middle one. At height 216 that is 90, so a tap at 150 gives
    // 1. floor() makes a tap at 80 give -1, where plain truncation would give 0.
    steps = static_cast<int>(std::floor((event->position().y() - (height() / 2.0 - kRowHeight / 2)) / kRowHeight));
  }
  if (steps != 0) userSelectRow(selected_[static_cast<size_t>(c)] + steps, c);
}

}  // namespace qkl
