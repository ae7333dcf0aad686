#ifndef QKL_COMMON_ATTRIBUTEDTEXTSIZE_H_
#define QKL_COMMON_ATTRIBUTEDTEXTSIZE_H_

#include "common/TextStyle.h"
#include "platform/TextMeasurer.h"

namespace qkl {

// The size QKLAttributedLabel needs for `text` at `constraints.width` (0 or less: one unbounded
// line per paragraph), laid out as the label draws it: the style's font and wrapping, its line
// spacing between lines, lines as high as the font's own. The height constraint is not applied.
// With `limitedToNumberOfLines` above 0 at most that many lines are measured and `hasMore`
// (when given) is set to whether they leave text out. Each side is rounded up to a whole point.
// An empty text measures 0 x 0 and leaves `hasMore` untouched.
Size sizeThatFitsAttributedString(const TextMeasurer& measurer, const AttributedText& text, Size constraints,
                                  int limitedToNumberOfLines, bool* hasMore = nullptr);

}  // namespace qkl

#endif  // QKL_COMMON_ATTRIBUTEDTEXTSIZE_H_
