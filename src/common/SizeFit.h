#ifndef QKL_COMMON_SIZEFIT_H_
#define QKL_COMMON_SIZEFIT_H_

#include <limits>
#include <string_view>

#include "platform/TextMeasurer.h"

namespace qkl {

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// The size a label of `font` takes for `text` within `constrainedToSize` (either side may be
// kUnbounded) and at most `numberOfLines` lines (0: no limit): the text wrapped to the
// constrained width, then cut to the line limit and the constrained height.
Size sizeFitText(const TextMeasurer& measurer, std::string_view text, const Font& font, Size constrainedToSize,
                 int numberOfLines);

}  // namespace qkl

#endif  // QKL_COMMON_SIZEFIT_H_
