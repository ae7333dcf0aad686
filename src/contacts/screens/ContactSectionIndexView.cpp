/*
 * Draws the keys as a centred column over the table and turns a vertical mouse position back into
 * a section number. Painting and hit testing both start from top(), so a touch lands on the key
 * drawn there. Line n stands for section n, which requires the keys to be in the table's section
 * order.
 */
#include "contacts/screens/ContactSectionIndexView.h"

#include <QMouseEvent>
#include <QPainter>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/TableView.h"

namespace qkl {

ContactSectionIndexView::ContactSectionIndexView(TableView* table) : View(table), table_(table) {
  setBackgroundColor(Qt::transparent);
  setAccessibleName("索引");
}

void ContactSectionIndexView::setKeys(std::vector<std::string> keys) {
  keys_ = std::move(keys);
  setVisible(!keys_.empty());
  follow();
  update();
}

void ContactSectionIndexView::follow() {
  if (!table_) return;
  setGeometry(table_->width() - kWidth, 0, kWidth, table_->height());
  raise();
}

double ContactSectionIndexView::top() const {
  // Negative when the keys need more room than the view has: 26 keys take 416, so a height of 400
  // gives -8 and cuts both ends equally.
  return (height() - static_cast<double>(keys_.size()) * kLineHeight) / 2;
}

int ContactSectionIndexView::sectionAt(double y) const {
  const double offset = y - top();
  if (offset < 0) return -1;
  const auto line = static_cast<size_t>(offset / kLineHeight);
  return line < keys_.size() ? static_cast<int>(line) : -1;
}

void ContactSectionIndexView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(systemFont(11));
  painter.setPen(colorWithRGB(0x06A24F));
  double y = top();
  for (const std::string& key : keys_) {
    painter.drawText(QRectF(0, y, width(), kLineHeight), Qt::AlignCenter, QString::fromStdString(key));
    y += kLineHeight;
  }
}

void ContactSectionIndexView::mousePressEvent(QMouseEvent* event) { jump(event->position().y()); }

void ContactSectionIndexView::mouseMoveEvent(QMouseEvent* event) { jump(event->position().y()); }

void ContactSectionIndexView::jump(double y) {
  const int section = sectionAt(y);
  // An empty section has no row 0 to scroll to.
  if (section < 0 || !table_ || table_->numberOfRows(section) == 0) return;
  table_->scrollToRow(IndexPath{section, 0}, TableViewScrollPosition::kTop);
}

}  // namespace qkl
