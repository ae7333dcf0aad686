/*
 * Funnels pulls, scrolls to the end and direct calls into start(), which asks the load hook for a
 * signal and subscribes to it. Both ways a signal can end lead to finished(), which stops the
 * controls and then runs the screen's hooks. A generation number taken at the start tells a
 * current load from one that has been replaced.
 */
#include "common/screens/PagedListControls.h"

#include <memory>
#include <string>
#include <utility>

#include "common/screens/ProgressOverlay.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/ScrollViewRefreshSignals.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "ui/ScrollView.h"

namespace qkl {

PagedListControls::PagedListControls(ScrollView* scrollView, Hooks hooks)
    : scrollView_(scrollView), hooks_(std::move(hooks)) {
  if (!scrollView_) return;
  // The first value of each signal is skipped, so only later ones start a load.
  subscriptions_ += triggerPullToRefreshSignal(scrollView_).skip(1).subscribeNext(
      [this](const std::optional<std::string>&) { start(false); });
  subscriptions_ += triggerInfiniteScrollingSignal(scrollView_).skip(1).subscribeNext(
      [this](const std::optional<std::string>&) { start(true); });
  updateLoadMore();
}

PagedListControls::~PagedListControls() = default;

void PagedListControls::refresh() {
  if (scrollView_) {
    if (auto* pull = ScrollAttachment::of(scrollView_, ScrollAttachment::Kind::kPullToRefresh)) {
      // Shows the refreshing state; its handler starts the load. A refresh already showing
      // still gets a new first page.
      if (pull->state() != ScrollAttachment::State::kLoading) {
        pull->trigger();
        return;
      }
    }
  }
  start(false);
}

void PagedListControls::reload() { start(false); }

void PagedListControls::loadMore() { start(true); }

void PagedListControls::updateLoadMore() {
  if (!scrollView_) return;
  if (auto* more = ScrollAttachment::of(scrollView_, ScrollAttachment::Kind::kInfiniteScrolling)) {
    more->setEnabled(hooks_.hasMore && hooks_.hasMore());
  }
}

void PagedListControls::start(bool more) {
  if (more && isLoading()) return;
  // If a next page runs as generation 4 and a refresh starts generation 5, the end of 4 no longer
  // matches and finished() drops it.
  ++generation_;
  const uint64_t generation = generation_;
  if (more) {
    moreRunning_ = true;
  } else {
    // A next page still running belongs to the list this page replaces.
    firstRunning_ = true;
    moreRunning_ = false;
  }
  std::optional<Signal<bool>> load = hooks_.load ? hooks_.load(more) : std::nullopt;
  if (!load) {
    // The hook may itself have started another load, whose flags and controls must then be left
    // alone. A load that never started runs neither completed nor failed.
    if (generation == generation_) {
      (more ? moreRunning_ : firstRunning_) = false;
      ended(more);
    }
    return;
  }
  // The load may end before subscribe returns; `this` outlives every load it keeps.
  loads_ += load->subscribe([](const bool&) {},
                            [this, more, generation](const Error& error) { finished(more, generation, error); },
                            [this, more, generation] { finished(more, generation, std::nullopt); });
}

void PagedListControls::finished(bool more, uint64_t generation, const std::optional<Error>& error) {
  if (generation != generation_) return;
  (more ? moreRunning_ : firstRunning_) = false;
  // The running flag is already clear here, so a completed or failed hook can ask for the next
  // page at once.
  ended(more);
  if (error) {
    if (hooks_.isEmpty && scrollView_) {
      const QString text = QString::fromStdString(errorMessage(*error));
      if (hooks_.isEmpty()) {
        showOverlayTip(scrollView_, text);
      } else {
        ProgressOverlay::showWithImage("hud_error", text);
      }
    }
    if (hooks_.failed) hooks_.failed(*error, more);
  } else if (hooks_.completed) {
    hooks_.completed(more);
  }
}

void PagedListControls::ended(bool more) {
  if (!scrollView_) return;
  if (!more) {
    if (auto* pull = ScrollAttachment::of(scrollView_, ScrollAttachment::Kind::kPullToRefresh)) pull->stopAnimating();
  }
  // Stopped after a first page too, because start() ignores a next page asked during a refresh and
  // its control would otherwise keep animating.
  if (auto* next = ScrollAttachment::of(scrollView_, ScrollAttachment::Kind::kInfiniteScrolling)) next->stopAnimating();
  updateLoadMore();
}

}  // namespace qkl
