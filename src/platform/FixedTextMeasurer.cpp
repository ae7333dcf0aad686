#include <algorithm>
#include <cmath>

#include "foundation/Utf16.h"
#include "platform/FixedTextMeasurer.h"

namespace qkl {

Size FixedTextMeasurer::sizeOfText(std::string_view text, const Font&, double maxWidth) const {
  if (text.empty()) return {};
  // At least one unit per line, however narrow the box.
  const size_t perLine = (maxWidth > 0 && unitWidth_ > 0)
                             ? std::max<size_t>(1, static_cast<size_t>(std::floor(maxWidth / unitWidth_)))
                             : static_cast<size_t>(-1);
  size_t lines = 0;
  size_t widest = 0;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    const size_t units = utf16Length(text.substr(start, end == std::string_view::npos ? end : end - start));
    const size_t rows = units <= perLine ? 1 : units / perLine + (units % perLine != 0);
    lines += rows;
    widest = std::max(widest, std::min(units, perLine));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return {static_cast<double>(widest) * unitWidth_, static_cast<double>(lines) * lineHeight_};
}

}  // namespace qkl
