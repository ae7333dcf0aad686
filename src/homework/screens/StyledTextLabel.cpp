/*
 * Joins the runs of a styled text into one string and notes for each run the range it covers, with
 * its font and colour. The label gets the first run's style, then the whole text, and last the
 * ranges.
 */
#include "homework/screens/StyledTextLabel.h"

#include <QTextCharFormat>

#include "common/screens/UIColorHexColors.h"
#include "ui/Fonts.h"
#include "ui/Label.h"

namespace qkl {

void setStyledText(Label* label, const StyledText& text) {
  QString whole;
  QList<QTextLayout::FormatRange> formats;
  for (const AttributedText& run : text) {
    QString part = QString::fromStdString(run.text);
    QTextLayout::FormatRange range;
    // Positions count the UTF-16 units of the QString, not the bytes of run.text: after a first
    // run "你好" the next range starts at 2, not 6.
    range.start = static_cast<int>(whole.size());
    range.length = static_cast<int>(part.size());
    range.format.setFont(systemFont(run.style.fontSize));
    if (run.style.color) range.format.setForeground(colorWithRGB(*run.style.color));
    formats.append(range);
    whole += part;
  }
  if (!text.empty()) {
    label->setTextFont(systemFont(text.front().style.fontSize));
    if (text.front().style.color) label->setTextColor(colorWithRGB(*text.front().style.color));
  }
  label->setText(whole);
  label->setFormats(formats);
}

}  // namespace qkl
