#ifndef QKL_UI_FONTS_H_
#define QKL_UI_FONTS_H_

#include <QFont>

#include "platform/TextMeasurer.h"

// The system font at a size in points, as the screens name fonts ("system font of 14 points").
// Chinese text is drawn with Noto Sans CJK SC and emoji with Noto Color Emoji.

namespace qkl {

QFont systemFont(double pointSize);
QFont boldSystemFont(double pointSize);

// The Qt font of a core font description (TextMeasurer's Font). Sizes are points of the screen
// layer (device-independent pixels), not typographic points.
QFont qtFont(const Font& font);
// qtFont(font), made once per thread (by family, pixel size and weight) and kept.
const QFont& cachedQtFont(const Font& font);

}  // namespace qkl

#endif  // QKL_UI_FONTS_H_
