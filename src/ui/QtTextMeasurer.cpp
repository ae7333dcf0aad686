/*
 * Tries the fixed-advance measurement first and falls back to text layout when it gives no result.
 */
#include "ui/QtTextMeasurer.h"

#include "ui/TextMeasuring.h"

namespace qkl {

Size QtTextMeasurer::sizeOfText(std::string_view text, const Font& font, double maxWidth) const {
  // Shares the path below, so both methods choose the measurement alike.
  return sizeOfTextInLines(text, font, maxWidth, 0).size;
}

LimitedSize QtTextMeasurer::sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth,
                                              int maxLines) const {
  if (auto size = sizeByFixedAdvances(text, font, maxWidth, maxLines)) return *size;
  return sizeByTextLayout(text, font, maxWidth, maxLines);
}

}  // namespace qkl
