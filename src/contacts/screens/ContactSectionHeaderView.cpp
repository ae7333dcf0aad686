/*
 * Paints a section's key itself, from the text that setKey last stored.
 */
#include "contacts/screens/ContactSectionHeaderView.h"

#include <QPainter>
#include <algorithm>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"

namespace qkl {

ContactSectionHeaderView::ContactSectionHeaderView() : TableViewHeaderFooterView(kIdentifier) {
  setBackgroundColor(colorWithRGB(0xF7F7F7));
  key_.setFont(boldSystemFont(12));
  key_.setNumberOfLines(0);
}

void ContactSectionHeaderView::setKey(const std::string& key) {
  // A recycled header that gets the same key again stops here, with its accessible name and
  // drawing already right.
  if (!key_.setText(QString::fromStdString(key))) return;
  setAccessibleName(key_.text());
  update();
}

void ContactSectionHeaderView::paintEvent(QPaintEvent* event) {
  TableViewHeaderFooterView::paintEvent(event);
  if (key_.text().isEmpty()) return;
  QPainter painter(this);
  // The text starts 15 from the left; the clamp avoids a negative width in a narrower header.
  key_.draw(painter, QRectF(15, 0, std::max(0, width() - 15), height()));
}

}  // namespace qkl
