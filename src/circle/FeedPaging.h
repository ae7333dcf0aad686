#ifndef QKL_CIRCLE_FEEDPAGING_H_
#define QKL_CIRCLE_FEEDPAGING_H_

#include <cstdint>
#include <memory>

#include "protocol/circle/CircleTypes.h"

namespace qkl {

// The paging of a list the server hands out page by page: whether the next load continues the
// list (the screen sets it), the cursor of the last page, and which fresh load is the latest, so
// that a page answered after a later fresh load was asked for is dropped.
// Main thread only.
class FeedPaging {
 public:
  // What one request was built as.
  struct Ticket {
    bool loadMore = false;
    uint64_t generation = 0;
  };

  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool loadMore) { loadMore_ = loadMore; }

  // Pages `request`: the stored cursor when it continues the list (read once, here); a fresh
  // load overtakes every page asked for before it.
  template <typename Request>
  Ticket begin(Request& request) {
    if (loadMore_ && context_) request.setContext(context_);
    if (!loadMore_) ++generation_;
    return Ticket{loadMore_, generation_};
  }
  // Whether an answer to the request of `ticket` still counts.
  bool isCurrent(const Ticket& ticket) const { return ticket.generation == generation_; }
  // The cursor of the page that arrived.
  void setContext(std::shared_ptr<QKLCommonPageContext> context) { context_ = std::move(context); }
  // Starts over for another user: no cursor, the next load fresh, every page asked for dropped.
  void reset() {
    ++generation_;
    context_.reset();
    loadMore_ = false;
  }

 private:
  std::shared_ptr<QKLCommonPageContext> context_;
  bool loadMore_ = false;
  uint64_t generation_ = 0;
};

}  // namespace qkl

#endif  // QKL_CIRCLE_FEEDPAGING_H_
