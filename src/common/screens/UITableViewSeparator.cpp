/*
 * Draws a plain cell's background and hairlines in one child widget. Each call finds that widget
 * by name or makes it, replaces its colour, lines and indent, and schedules a repaint, so a reused
 * cell shows the lines of its new row.
 */
#include "common/screens/UITableViewSeparator.h"

#include <QPainter>

#include "common/PlainCellLines.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

// The background with its lines, the lowest child of the cell.
class LinesBackground : public QWidget {
 public:
  explicit LinesBackground(QWidget* cell) : QWidget(cell) {
    setObjectName(QStringLiteral("qkl_plainCellLines"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    lower();
  }
  QColor fill;
  PlainCellLines lines;
  double leftSpace = 0;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), fill);
    // At pixel ratio 2 this is 0.5 point, so in a 44-point cell the bottom line starts at 43.5 and
    // stays inside the cell.
    const double pixel = 1.0 / devicePixelRatioF();
    auto draw = [&](CellLine line, double y) {
      if (line == CellLine::kNone) return;
      const double left = line == CellLine::kFullWidth ? 0 : leftSpace;
      painter.fillRect(QRectF(left, y, width() - left, pixel), QColor(0xdd, 0xdd, 0xdd));
    };
    draw(lines.top, 0);
    draw(lines.bottom, height() - pixel);
  }
};

}  // namespace

void addLineforPlainCell(TableView& table, TableViewCell& cell, const IndexPath& indexPath, double leftSpace, bool hasSectionLine) {
  auto* background = cell.findChild<LinesBackground*>(QStringLiteral("qkl_plainCellLines"), Qt::FindDirectChildrenOnly);
  if (!background) background = new LinesBackground(&cell);
  const QColor own = cell.backgroundColor();
  // An unset colour and a fully transparent one both count as having none.
  background->fill = own.isValid() && own.alpha() > 0 ? own : QColor(255, 255, 255, static_cast<int>(0.8 * 255));
  background->lines = plainCellLines(indexPath.row, table.numberOfRows(indexPath.section), hasSectionLine);
  background->leftSpace = leftSpace;
  background->setGeometry(cell.rect());
  // Lowered on each call, so the fill cannot cover content added to the cell since.
  background->lower();
  background->show();
  background->update();
  cell.setSeparator(false, QColor());
}

}  // namespace qkl
