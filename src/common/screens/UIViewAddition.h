#ifndef QKL_COMMON_SCREENS_UIVIEWADDITION_H_
#define QKL_COMMON_SCREENS_UIVIEWADDITION_H_

#include <QColor>

namespace qkl {

class View;

// Looks that screens give their views. Each setting is kept on the view.
// Main thread only.

// A round view: corner radius half its width (0 when cleared).
void setCircle(View* view, bool circle);
bool circle(const View* view);
// A 0.5-point border of `color` (an invalid colour changes nothing).
void setBorderColor(View* view, const QColor& color);
QColor borderColor(const View* view);
// A dashed border (10 on, 5 off) of the border colour instead of the solid one, over the view's
// current size: set it once the view has its size, the outline does not follow later resizing.
void setDashBorder(View* view, bool dashed);
bool dashBorder(const View* view);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_UIVIEWADDITION_H_
