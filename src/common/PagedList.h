#ifndef QKL_COMMON_PAGEDLIST_H_
#define QKL_COMMON_PAGEDLIST_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>

namespace qkl {

// The paging of one list that the server pages with a cursor: what the next request asks for,
// and whether a reply still belongs to the list on screen.
//
// A request's kind (first page or next page) and the cursor it sends are fixed when it is sent,
// never read again when its reply comes. Each first page (a refresh) starts a new generation,
// and a reply to a request of an older generation is dropped: a next page that was running when
// the person pulled to refresh, or an earlier refresh, never lands in the refreshed list. A next
// page is asked for only with the cursor of a reply (the client never builds one), while the
// server has not said there are no more, and while no other request of the list runs: a second
// next page would send the same cursor and bring one page twice, and a next page sent before a
// refresh returns would continue the list the refresh replaces.
// Main thread only.
template <class Cursor>
class PagedList {
 public:
  enum class Kind { kFirstPage, kNextPage };
  struct Request {
    Kind kind = Kind::kFirstPage;
    std::shared_ptr<Cursor> cursor;  // what the request sends; none on a first page
    uint64_t generation = 0;
    bool loadMore() const { return kind == Kind::kNextPage; }
  };

  // A refresh: always sent; every request sent before it is now stale.
  Request firstPage() {
    ++generation_;
    firstRunning_ = true;
    nextRunning_ = false;
    return Request{Kind::kFirstPage, nullptr, generation_};
  }

  // The page after the last reply's, or none when it cannot be asked now (see above).
  std::optional<Request> nextPage() {
    if (!canLoadMore()) return std::nullopt;
    nextRunning_ = true;
    return Request{Kind::kNextPage, cursor_, generation_};
  }

  // What a screen's "load more" flag asks for: a next page when `loadMore`, else a first page.
  std::optional<Request> begin(bool loadMore) {
    if (loadMore) return nextPage();
    return firstPage();
  }

  bool canLoadMore() const { return !firstRunning_ && !nextRunning_ && cursor_ && hasMore_ != false; }
  bool isCurrent(const Request& request) const { return request.generation == generation_; }
  bool isLoading() const { return firstRunning_ || nextRunning_; }

  // A reply came: true when it belongs to the list (the caller then merges it as its request's
  // kind says), false when it is stale and must be dropped. A current reply moves the cursor.
  bool accept(const Request& request, std::shared_ptr<Cursor> cursor, std::optional<bool> hasMore) {
    if (!isCurrent(request)) return false;
    end(request);
    cursor_ = std::move(cursor);
    hasMore_ = hasMore;
    return true;
  }

  // The request ended without a reply to merge (an error, a dropped reply): the list may ask
  // again. The cursor stays.
  void end(const Request& request) {
    if (!isCurrent(request)) return;
    if (request.kind == Kind::kFirstPage) {
      firstRunning_ = false;
    } else {
      nextRunning_ = false;
    }
  }

  // What a cache held of the list: its cursor and the server's last word on more pages.
  void restore(std::shared_ptr<Cursor> cursor, std::optional<bool> hasMore) {
    cursor_ = std::move(cursor);
    hasMore_ = hasMore;
  }

  const std::shared_ptr<Cursor>& cursor() const { return cursor_; }
  const std::optional<bool>& hasMore() const { return hasMore_; }
  uint64_t generation() const { return generation_; }

 private:
  std::shared_ptr<Cursor> cursor_;
  std::optional<bool> hasMore_;
  uint64_t generation_ = 0;
  bool firstRunning_ = false;
  bool nextRunning_ = false;
};

}  // namespace qkl

#endif  // QKL_COMMON_PAGEDLIST_H_
