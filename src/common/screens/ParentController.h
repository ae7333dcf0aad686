#ifndef QKL_COMMON_SCREENS_PARENTCONTROLLER_H_
#define QKL_COMMON_SCREENS_PARENTCONTROLLER_H_

#include <string>

class QWidget;

namespace qkl {

class ViewController;

// The nearest screen up the widget tree from `view` (the screen whose view holds it), or nullptr
// when the view is in no screen.
ViewController* parentController(const QWidget* view);

// The class name of a screen without its namespace ("ClassCircleViewController").
std::string screenClassName(const ViewController& controller);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PARENTCONTROLLER_H_
