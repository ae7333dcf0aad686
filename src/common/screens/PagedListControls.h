#ifndef QKL_COMMON_SCREENS_PAGEDLISTCONTROLS_H_
#define QKL_COMMON_SCREENS_PAGEDLISTCONTROLS_H_

#include <QPointer>
#include <functional>
#include <optional>

#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Signal.h"

namespace qkl {

class ScrollView;

// The pull-to-refresh and load-more controls of a paged list screen, tied to its model: a pull
// loads the first page, a scroll to the end the next one, and each control stops when its load
// ends. The load-more control is offered while the model says there are more pages. The screen
// says what a load is and what it does when one ends; the model decides whether a next page can
// be asked (PagedModelControls.h builds the hooks of a model that pages with PagedList).
//
// One load at a time per list: a next page asked while a load runs starts nothing (the running
// one ends the controls), and a first page makes every load before it stale, so a next page that
// ran beside a refresh ends neither the controls nor the screen's hooks.
// Main thread only; the controls do not keep the scroll view alive.
class PagedListControls {
 public:
  struct Hooks {
    // Starts a load of the next page (`more`) or the first; the signal ends when the load has
    // ended. None: no load was started.
    std::function<std::optional<Signal<bool>>(bool more)> load;
    // Whether the server has said there are more pages.
    std::function<bool()> hasMore;
    // After a load ended, once the controls have stopped (both optional).
    std::function<void(bool more)> completed;
    std::function<void(const Error& error, bool more)> failed;
    // When set, a failed load shows its reason before `failed` runs: over the list while the list
    // is empty, else as a passing notice, so the rows already shown stay.
    std::function<bool()> isEmpty;
  };

  PagedListControls(ScrollView* scrollView, Hooks hooks);
  ~PagedListControls();
  PagedListControls(const PagedListControls&) = delete;
  PagedListControls& operator=(const PagedListControls&) = delete;

  // The first load, or any refresh a person sees: shows the refreshing state and loads the
  // first page.
  void refresh();
  // Loads the first page without showing the refreshing state (after a purchase).
  void reload();
  // Loads the next page (what a scroll to the end does).
  void loadMore();
  // Offers the load-more control as the model says.
  void updateLoadMore();
  // Whether a load started here has not ended yet.
  bool isLoading() const { return firstRunning_ || moreRunning_; }

 private:
  void start(bool more);
  void ended(bool more);
  void finished(bool more, uint64_t generation, const std::optional<Error>& error);

  QPointer<ScrollView> scrollView_;
  const Hooks hooks_;
  ScopedDisposable subscriptions_;
  ScopedDisposable loads_;
  // Each first page starts a generation; the end of a load of an older one is dropped.
  uint64_t generation_ = 0;
  bool firstRunning_ = false;
  bool moreRunning_ = false;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PAGEDLISTCONTROLS_H_
