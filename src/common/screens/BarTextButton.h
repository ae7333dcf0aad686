#ifndef QKL_COMMON_SCREENS_BARTEXTBUTTON_H_
#define QKL_COMMON_SCREENS_BARTEXTBUTTON_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ui/BarButtonItem.h"

namespace qkl {

// The text button that screens put at the right of their navigation bar themselves: the title in
// the system font of `pointSize`, #39b54a, pale green (0.7137, 0.8941, 0.7216) while pressed or
// disabled, sized to fit; the items are a fixed space of -8 and the button, so that it sits 8
// points nearer the edge than a view of a screen's own would. The button is the last item: set
// its `enabled` and hand the items to the navigation item again to change it.
// Main thread only.
std::vector<std::shared_ptr<BarButtonItem>> barTextButtonItems(std::string title, double pointSize,
                                                               std::function<void()> action);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_BARTEXTBUTTON_H_
