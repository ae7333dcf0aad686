#ifndef QKL_COMMON_SCREENS_SCROLLVIEWREFRESHSIGNALS_H_
#define QKL_COMMON_SCREENS_SCROLLVIEWREFRESHSIGNALS_H_

#include <optional>
#include <string>

#include "foundation/Signal.h"

namespace qkl {

class ScrollView;

// The load-more and pull-to-refresh attachments of a scroll view as signals: each subscription
// gets none at once (so a list can start its first load, or combine it with its refresh
// control), then "InfiniteScrolling" ("PullToRefresh") each time the attachment triggers. The
// latest subscription takes the attachment's handler. The signals never complete; lists stop
// the attachment themselves when a load has ended. The scroll view is not kept alive.
// Main thread only.
Signal<std::optional<std::string>> triggerInfiniteScrollingSignal(ScrollView* scrollView);
// Also titles the attachment "下拉刷新", "加载中..." and "刷新完成".
Signal<std::optional<std::string>> triggerPullToRefreshSignal(ScrollView* scrollView);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_SCROLLVIEWREFRESHSIGNALS_H_
