/*
 * Measures a text wrapped to a width, then clamps the result to the line limit and the given size.
 */
#include "common/SizeFit.h"

#include <algorithm>
#include <cmath>

namespace qkl {

Size sizeFitText(const TextMeasurer& measurer, std::string_view text, const Font& font, Size constrainedToSize,
                 int numberOfLines) {
  if (text.empty()) return {};
  // An infinite width is handed to the measurer as 0.
  const double maxWidth = std::isinf(constrainedToSize.width) ? 0 : constrainedToSize.width;
  Size size = measurer.sizeOfText(text, font, maxWidth);
  if (numberOfLines > 0) {
    // One "M" gives the line height: at 17 points, two lines cut a height of 51 to 34.
    const double lineHeight = measurer.sizeOfText("M", font, 0).height;
    size.height = std::min(size.height, lineHeight * numberOfLines);
  }
  size.width = std::min(size.width, constrainedToSize.width);
  size.height = std::min(size.height, constrainedToSize.height);
  return size;
}

}  // namespace qkl
