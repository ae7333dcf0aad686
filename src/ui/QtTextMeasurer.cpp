#include "ui/QtTextMeasurer.h"

#include <QTextLayout>
#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "ui/Fonts.h"

namespace qkl {
namespace {

// The Qt fonts measured with so far on this thread. A QFont resolves its font engines once and
// keeps them; a fresh QFont per measurement looks them up in the font database every time. A
// QFont is not shared across threads, so each thread keeps its own.
const QFont& cachedFont(const Font& font) {
  using Key = std::tuple<std::string, long, bool>;
  thread_local std::map<Key, QFont> fonts;
  // qtFont rounds the size to whole pixels, so sizes that round alike are one font.
  Key key{font.family, std::lround(font.pointSize), font.bold};
  auto found = fonts.find(key);
  if (found == fonts.end()) found = fonts.emplace(std::move(key), qtFont(font)).first;
  return found->second;
}

}  // namespace

Size QtTextMeasurer::sizeOfText(std::string_view text, const Font& font, double maxWidth) const {
  return sizeOfTextInLines(text, font, maxWidth, 0).size;
}

LimitedSize QtTextMeasurer::sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth,
                                              int maxLines) const {
  if (text.empty()) return {};
  const QFont& qfont = cachedFont(font);
  QString string = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  // Laid out as Label lays out: one layout, "\n" as a line separator.
  string.replace(QLatin1Char('\n'), QChar::LineSeparator);
  QTextLayout layout(string, qfont);
  QTextOption option;
  if (maxWidth <= 0) {
    option.setWrapMode(QTextOption::NoWrap);
  } else {
    option.setWrapMode(font.charWrap ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere);
  }
  layout.setTextOption(option);
  double width = 0;
  double height = 0;
  int lines = 0;
  bool cut = false;
  layout.beginLayout();
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    if (maxLines > 0 && lines == maxLines) {
      cut = true;
      break;
    }
    line.setLineWidth(maxWidth > 0 ? maxWidth : 1e7);
    line.setPosition(QPointF(0, height));
    width = std::max(width, line.naturalTextWidth());
    height += line.height();
    ++lines;
  }
  layout.endLayout();
  return {{std::ceil(width), std::ceil(height)}, lines, cut};
}

}  // namespace qkl
