#include "ui/QtTextMeasurer.h"

#include <QTextLayout>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

Size QtTextMeasurer::sizeOfText(std::string_view text, const Font& font, double maxWidth) const {
  if (text.empty()) return {};
  const QFont qfont = qtFont(font);
  QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Laid out as Label lays out: one layout, "\n" as a line separator.
  string.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(string, qfont);
  QTextOption option;
  option.setWrapMode(maxWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
  layout.setTextOption(option);
  double width = 0;
  double height = 0;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(maxWidth > 0 ? maxWidth : 1e7);
    line.setPosition(QPointF(0, height));
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
  }
  layout.endLayout();
  return {std::ceil(width), std::ceil(height)};
}

}  // namespace qkl
