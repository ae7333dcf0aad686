#include "ui/QtTextMeasurer.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <cmath>

#include "ui/Fonts.h"

namespace qkl {

Size QtTextMeasurer::sizeOfText(std::string_view text, const Font& font, double maxWidth) const {
  if (text.empty()) return {};
  const QFont qfont = qtFont(font);
  const QFontMetricsF metrics(qfont);
  const QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  double width = 0;
  double height = 0;
  for (const QString& paragraph : string.split(QLatin1Char('\n'))) {
    QTextLayout layout(paragraph, qfont);
    QTextOption option;
    option.setWrapMode(maxWidth > 0 ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      if (maxWidth > 0) line.setLineWidth(maxWidth);
      width = std::max(width, line.naturalTextWidth());
      ++lines;
    }
    layout.endLayout();
    height += std::max(1, lines) * metrics.lineSpacing();
  }
  return {std::ceil(width), std::ceil(height)};
}

}  // namespace qkl
