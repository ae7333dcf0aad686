#include <algorithm>
#include <cmath>

#include "foundation/Utf16.h"
#include "platform/FixedTextMeasurer.h"

namespace qkl {

Size FixedTextMeasurer::sizeOfText(std::string_view text, const Font& font, double maxWidth) const {
  return sizeOfTextInLines(text, font, maxWidth, 0).size;
}

LimitedSize FixedTextMeasurer::sizeOfTextInLines(std::string_view text, const Font&, double maxWidth,
                                                 int maxLines) const {
  if (text.empty()) return {};
  // At least one unit per line, however narrow the box.
  const size_t perLine = (maxWidth > 0 && unitWidth_ > 0)
                             ? std::max<size_t>(1, static_cast<size_t>(std::floor(maxWidth / unitWidth_)))
                             : static_cast<size_t>(-1);
  const size_t limit = maxLines > 0 ? static_cast<size_t>(maxLines) : static_cast<size_t>(-1);
  size_t lines = 0;
  size_t widest = 0;
  size_t start = 0;
  bool cut = false;
  for (;;) {
    const size_t end = text.find('\n', start);
    size_t units = utf16Length(text.substr(start, end == std::string_view::npos ? end : end - start));
    // Each row of the paragraph: full rows of perLine units, then the rest (an empty paragraph
    // still takes one row).
    do {
      if (lines == limit) {
        cut = true;
        break;
      }
      const size_t row = std::min(units, perLine);
      widest = std::max(widest, row);
      units -= row;
      ++lines;
    } while (units > 0);
    if (cut || end == std::string_view::npos) break;
    start = end + 1;
  }
  return {{static_cast<double>(widest) * unitWidth_, static_cast<double>(lines) * lineHeight_}, static_cast<int>(lines), cut};
}

}  // namespace qkl
