#ifndef QKL_UI_TEXTMEASURING_H_
#define QKL_UI_TEXTMEASURING_H_

#include <optional>
#include <string_view>

#include "platform/TextMeasurer.h"

// The two ways QtTextMeasurer measures a text, apart so that tests can hold one against the other.
//
// sizeByTextLayout lays the text out with QTextLayout, as Label lays it out: one layout, "\n" as
// a line separator, lines as wide as `maxWidth` (a `maxWidth` of 0 or less: no wrapping). It
// measures any text.
//
// sizeByFixedAdvances gives the same result without shaping, for texts of CJK ideographs, CJK
// symbols and punctuation, full-width digits and punctuation, "·" and printable ASCII in the
// system font. It splits the text into the shaping items QTextLayout makes (by script: Latin
// letters, ideographs, and neutral characters that join the script before them), sums each
// character's advance and the kerning of each pair of neighbours inside an item (both measured
// once per font and thread with QTextLayout, the pairs as they turn up) in Qt's 1/64 units,
// breaks lines where QTextLayout breaks them (the same break opportunities, trailing spaces,
// right-bearing overhangs, also where Qt reads them across an item's start, and the fall-back to
// breaking anywhere), and gives every line the height QTextLayout gives it. It returns nothing
// for any other text, for "ff", "fi" and "fl" (single glyphs in the font), and for a character
// the font draws from a fallback font of other metrics; the caller measures those with
// sizeByTextLayout.
//
// Both are thread-safe: each thread keeps its own fonts and advances. REQUIRES: a QGuiApplication
// exists.

namespace qkl {

LimitedSize sizeByTextLayout(std::string_view text, const Font& font, double maxWidth, int maxLines);

std::optional<LimitedSize> sizeByFixedAdvances(std::string_view text, const Font& font, double maxWidth,
                                               int maxLines);

}  // namespace qkl

#endif  // QKL_UI_TEXTMEASURING_H_
