#ifndef QKL_SHELL_TABBARDOTMODEL_H_
#define QKL_SHELL_TABBARDOTMODEL_H_

#include <cstdint>
#include <memory>
#include <vector>

// One tab's red dot: the tab bar shows a dot on tab `tabIndex` while `count` is above 0.
// `tabIndex` is -1 when the signed-in role has no tab for the area.
struct TabbarDotModel {
  int64_t tabIndex = 0;
  float count = 0;

  bool operator==(const TabbarDotModel&) const = default;
};

// The four areas' dots, in the order main, feed, lesson, profile.
using TabbarDotModels = std::shared_ptr<const std::vector<TabbarDotModel>>;

#endif  // QKL_SHELL_TABBARDOTMODEL_H_
