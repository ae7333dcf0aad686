#ifndef QKL_PLATFORM_FIXEDTEXTMEASURER_H_
#define QKL_PLATFORM_FIXEDTEXTMEASURER_H_

#include "platform/TextMeasurer.h"

namespace qkl {

// Every UTF-16 unit is `unitWidth` points wide and every line `lineHeight` points high, in any
// font; lines wrap between units. Predictable numbers for layout tests.
class FixedTextMeasurer final : public TextMeasurer {
 public:
  explicit FixedTextMeasurer(double unitWidth = 10, double lineHeight = 20)
      : unitWidth_(unitWidth), lineHeight_(lineHeight) {}

  Size sizeOfText(std::string_view text, const Font& font, double maxWidth) const override;
  LimitedSize sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth, int maxLines) const override;

 private:
  const double unitWidth_;
  const double lineHeight_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FIXEDTEXTMEASURER_H_
