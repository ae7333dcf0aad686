#ifndef QKL_FOUNDATION_SIGNAL_H_
#define QKL_FOUNDATION_SIGNAL_H_

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Executor.h"
#include "foundation/Subscriber.h"

namespace qkl {

namespace detail {

// What ignoreNil() understands as "no value": an empty optional (unwrapped on the way out) or a
// null shared_ptr (passed on as it is).
template <typename T>
struct NilTraits {
  static constexpr bool kSupported = false;
};
template <typename U>
struct NilTraits<std::optional<U>> {
  static constexpr bool kSupported = true;
  using Value = U;
  static bool isNil(const std::optional<U>& value) { return !value.has_value(); }
  static const U& unwrap(const std::optional<U>& value) { return *value; }
};
template <typename U>
struct NilTraits<std::shared_ptr<U>> {
  static constexpr bool kSupported = true;
  using Value = std::shared_ptr<U>;
  static bool isNil(const std::shared_ptr<U>& value) { return value == nullptr; }
  static const std::shared_ptr<U>& unwrap(const std::shared_ptr<U>& value) { return value; }
};

}  // namespace detail

// A cold stream of values of type T made from a subscribe block: each subscription runs the
// block, which sends values and then completes or fails, and returns the cleanup that disposing
// the subscription runs (cancelling the work). Every subscription ends exactly once.
// A subscription lives while its producer holds the Subscriber (a pending callback, a subject);
// when the producer drops it unended, the observer fails with lostError() and the cleanup runs. The cleanup itself must not hold the
// Subscriber, or an unended subscription keeps itself alive.
// A Signal is an immutable value; copies share the block. Thread-safe.
template <typename T>
class Signal {
 public:
  using ValueType = T;
  using SubscribeBlock = std::function<Disposable(const Subscriber<T>&)>;

  // A signal that never sends anything.
  Signal() = default;

  static Signal create(SubscribeBlock block) {
    Signal signal;
    signal.block_ = std::make_shared<const SubscribeBlock>(std::move(block));
    return signal;
  }

  static Signal just(T value) {
    return create([value = std::move(value)](const Subscriber<T>& subscriber) {
      subscriber.sendNext(value);
      subscriber.sendCompleted();
      return Disposable();
    });
  }
  static Signal empty() {
    return create([](const Subscriber<T>& subscriber) {
      subscriber.sendCompleted();
      return Disposable();
    });
  }
  static Signal error(Error error) {
    return create([error = std::move(error)](const Subscriber<T>& subscriber) {
      subscriber.sendError(error);
      return Disposable();
    });
  }
  static Signal never() { return Signal(); }

  // Starts a subscription. The returned disposable ends it; disposing after the end does nothing.
  Disposable subscribe(Observer<T> observer) const {
    auto state = std::make_shared<detail::SubscriberState<T>>(std::move(observer));
    if (!block_) {
      // never(): no producer to lose it, and nothing but a disposal ends it. It lives, silent, as
      // long as its handle (for an operator: as long as the subscription built on it).
      state->neverEnds();
      return Disposable([state] { state->dispose(); });
    }
    state->addResource((*block_)(Subscriber<T>(state)));
    // Held weakly: the producer keeps the subscription alive, not its disposable.
    std::weak_ptr<detail::SubscriberState<T>> weak = state;
    Disposable handle([weak] {
      // A subscription that already ended has nothing left to stop.
      if (auto live = weak.lock(); live && !live->isStopped()) live->dispose();
    });
    // Marks the handle disposed when the subscription ends, so composites holding it can let go.
    state->addResource(handle);
    return handle;
  }
  Disposable subscribeNext(std::function<void(const T&)> next) const { return subscribe(Observer<T>{std::move(next), {}, {}}); }
  Disposable subscribe(std::function<void(const T&)> next, std::function<void(const Error&)> error,
                       std::function<void()> completed = {}) const {
    return subscribe(Observer<T>{std::move(next), std::move(error), std::move(completed)});
  }
  // Forwards every event to `subscriber`, whose end also ends this subscription.
  Disposable subscribe(const Subscriber<T>& subscriber) const {
    Disposable disposable = subscribe(subscriber.asObserver());
    subscriber.addDisposable(disposable);
    return disposable;
  }

  // Operators (SignalOperators.h). Each returns a new cold signal.
  template <typename F>
  auto map(F transform) const -> Signal<std::decay_t<std::invoke_result_t<const F&, const T&>>>;
  Signal filter(std::function<bool(const T&)> predicate) const;
  // Subscribes to the signal made from each value and merges their values; completes when this
  // signal and every inner one have completed.
  template <typename F>
  auto flattenMap(F transform) const -> typename std::decay_t<std::invoke_result_t<const F&, const T&>>;
  // Completes when `trigger` sends a value or completes.
  template <typename U>
  Signal takeUntil(Signal<U> trigger) const;
  Signal take(size_t count) const;
  Signal skip(size_t count) const;
  Signal mergeWith(Signal other) const;
  // Drops empty optionals (unwrapping the others) or null shared_ptrs.
  auto ignoreNil() const requires detail::NilTraits<T>::kSupported;
  // Drops values, keeping the completion or error.
  Signal ignoreValues() const;
  // On error, continues with the signal `handler` makes from it.
  Signal catchError(std::function<Signal(const Error&)> handler) const;
  Signal doNext(std::function<void(const T&)> action) const;
  Signal doError(std::function<void(const Error&)> action) const;
  Signal doCompleted(std::function<void()> action) const;
  // Delivers every event through `executor`, never inline, in order.
  Signal deliverOn(std::shared_ptr<Executor> executor) const;
  // deliverOn() the process-wide main queue current at subscription.
  // REQUIRES: a main queue is installed. Events are lost if the executor stops before they run.
  Signal deliverOnMainThread() const;
  // Runs the subscribe block (and so the work) through `executor`.
  Signal subscribeOn(std::shared_ptr<Executor> executor) const;

 private:
  std::shared_ptr<const SubscribeBlock> block_;
};

// Sends a tuple of the latest values of all signals once each has sent one, and again on each
// later value; completes when all have completed, fails on the first error.
template <typename... Ts>
Signal<std::tuple<Ts...>> combineLatest(Signal<Ts>... signals);

// The values of all signals as they come; completes when all have completed.
template <typename T>
Signal<T> merge(std::vector<Signal<T>> signals);

}  // namespace qkl

#include "foundation/SignalOperators.h"

#endif  // QKL_FOUNDATION_SIGNAL_H_
