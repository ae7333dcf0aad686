#ifndef QKL_COMMON_TEXTSTYLE_H_
#define QKL_COMMON_TEXTSTYLE_H_

#include <cstdint>
#include <optional>
#include <string>

namespace qkl {

enum class LineBreak { kCharWrap, kWordWrap };

// How a styled text is drawn, in the screen layer's terms: the system font at `fontSize`, the
// colour (0xRRGGBB; none leaves the label's own), spacing between lines, line breaking.
struct TextStyle {
  std::optional<uint32_t> color;
  double fontSize = 14;
  double lineSpacing = 0;
  LineBreak lineBreak = LineBreak::kCharWrap;
  // Lines are no higher than the font's own line height (the body styles).
  bool maxLineHeightOfFont = false;
  // Underline explicitly switched off.
  bool noUnderline = false;

  bool operator==(const TextStyle&) const = default;
};

// A text with the style it is drawn in.
struct AttributedText {
  std::string text;
  TextStyle style;

  bool operator==(const AttributedText&) const = default;
};

}  // namespace qkl

#endif  // QKL_COMMON_TEXTSTYLE_H_
