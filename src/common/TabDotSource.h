#ifndef QKL_COMMON_TABDOTSOURCE_H_
#define QKL_COMMON_TABDOTSOURCE_H_

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Signal.h"

namespace qkl {

// One tab's red dot: the tab item's index (-1: the role has no such tab) and the count (the dot
// shows while above 0).
struct TabbarDotModel {
  int64_t tabIndex = -1;
  double count = 0;
};

// Where the main tab bar reads its dots and reports a tap on the selected tab: the push manager
// of the unread counts implements it; the application hands it to the tab bar.
// Main thread only.
class TabDotSource {
 public:
  using Dots = std::shared_ptr<std::vector<TabbarDotModel>>;
  virtual ~TabDotSource() = default;

  // The dot arrays from now on (a new tab bar does not get an array computed for an older one).
  virtual Signal<Dots> remoteNoticeTabbar() = 0;
  // The selected tab `index` was tapped again.
  virtual void doubleTapTabbar(int index) = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_TABDOTSOURCE_H_
