#include "common/AttributedTextSize.h"

#include <algorithm>
#include <cmath>

namespace qkl {

Size sizeThatFitsAttributedString(const TextMeasurer& measurer, const AttributedText& text, Size constraints,
                                  int limitedToNumberOfLines, bool* hasMore) {
  if (text.text.empty()) return {};
  Font font;
  font.pointSize = text.style.fontSize;
  font.charWrap = text.style.lineBreak == LineBreak::kCharWrap;
  const LimitedSize measured =
      measurer.sizeOfTextInLines(text.text, font, constraints.width, std::max(0, limitedToNumberOfLines));
  if (hasMore != nullptr && limitedToNumberOfLines > 0) *hasMore = measured.cut;
  // The label puts the spacing between lines only, never after the last one.
  const double spacing = measured.lines > 1 ? text.style.lineSpacing * (measured.lines - 1) : 0;
  return {std::ceil(measured.size.width), std::ceil(measured.size.height + spacing)};
}

}  // namespace qkl
