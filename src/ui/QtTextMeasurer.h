#ifndef QKL_UI_QTTEXTMEASURER_H_
#define QKL_UI_QTTEXTMEASURER_H_

#include "platform/TextMeasurer.h"

namespace qkl {

// Measures text with Qt's font metrics and line breaking, in the fonts that Label draws with,
// so a height measured here is the height a label takes. Lines break between words, and anywhere
// inside a word longer than the line (CJK text breaks between characters). Texts of ideographs,
// CJK punctuation, digits and spaces are measured from per-font advances without shaping, to the
// same result (ui/TextMeasuring.h); every other text with QTextLayout.
// Thread-safe. REQUIRES: a QGuiApplication exists.
class QtTextMeasurer final : public TextMeasurer {
 public:
  Size sizeOfText(std::string_view text, const Font& font, double maxWidth) const override;
  LimitedSize sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth, int maxLines) const override;
};

}  // namespace qkl

#endif  // QKL_UI_QTTEXTMEASURER_H_
