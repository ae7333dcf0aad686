/*
 * Builds each derived signal around a subscribe block that does nothing until someone subscribes,
 * then subscribes to its source with an observer that changes, drops, counts or reroutes events on
 * their way to the downstream Subscriber. Counters and latest-value slots are created inside the
 * block, so two subscriptions to one signal never share them. Values and ends flow down through
 * the callbacks, while cancellation flows up: source handles are returned from the block or added
 * to the Subscriber, whose end disposes them. Operators with several sources keep shared state to
 * decide when the combined signal is complete.
 */
#ifndef QKL_FOUNDATION_SIGNALOPERATORS_H_
#define QKL_FOUNDATION_SIGNALOPERATORS_H_

// Operator definitions of Signal; include "foundation/Signal.h" rather than this file.

#include <atomic>
#include <mutex>

#include "foundation/MainQueue.h"
#include "foundation/Signal.h"

namespace qkl {
namespace detail {

// An observer that hands values to `next` and passes the end on to `subscriber`.
template <typename T, typename R, typename Next>
Observer<T> forwardEnd(const Subscriber<R>& subscriber, Next next) {
  // The callbacks hold copies of `subscriber`, which keeps the downstream subscription alive for
  // as long as the upstream one holds this observer. An upstream subscription dropped unended
  // reaches the downstream as an error too.
  return Observer<T>{std::move(next), [subscriber](const Error& error) { subscriber.sendError(error); },
                     [subscriber] { subscriber.sendCompleted(); }};
}

// Counts the sources of a merge that have not completed yet.
struct PendingCount {
  explicit PendingCount(size_t initial) : pending(initial) {}
  // True for the call that completes the last source.
  bool finishOne() { return pending.fetch_sub(1) == 1; }
  // Call this only while another source is still pending; otherwise the count may already have
  // reached zero and the completion been sent.
  void addOne() { pending.fetch_add(1); }
  // Atomic because sources may complete on different threads. fetch_sub returns the value before
  // the subtraction, so of two racing calls on a count of 2 one sees 2 and the other 1, and only
  // the latter completes the merge.
  std::atomic<size_t> pending;
};

}  // namespace detail

// The result type is decayed, so a transform that returns a reference still gives a signal of
// plain values. The transform is called through a const copy and must be callable as const.
template <typename T>
template <typename F>
auto Signal<T>::map(F transform) const -> Signal<std::decay_t<std::invoke_result_t<const F&, const T&>>> {
  using R = std::decay_t<std::invoke_result_t<const F&, const T&>>;
  return Signal<R>::create([source = *this, transform = std::move(transform)](const Subscriber<R>& subscriber) {
    return source.subscribe(
        detail::forwardEnd<T>(subscriber, [subscriber, transform](const T& value) { subscriber.sendNext(transform(value)); }));
  });
}

// The predicate runs inside the source's serialised delivery, so calls within one subscription do
// not overlap; separate subscriptions may call it at the same time.
template <typename T>
Signal<T> Signal<T>::filter(std::function<bool(const T&)> predicate) const {
  return create([source = *this, predicate = std::move(predicate)](const Subscriber<T>& subscriber) {
    return source.subscribe(detail::forwardEnd<T>(subscriber, [subscriber, predicate](const T& value) {
      if (predicate(value)) subscriber.sendNext(value);
    }));
  });
}

template <typename T>
template <typename F>
auto Signal<T>::flattenMap(F transform) const -> typename std::decay_t<std::invoke_result_t<const F&, const T&>> {
  using Inner = std::decay_t<std::invoke_result_t<const F&, const T&>>;
  using R = typename Inner::ValueType;
  // With two outer values the count goes from 1 to 3. The outer completion and the first inner one
  // bring it down to 1, and the last inner completion finds 1 and completes the result. An error
  // from the outer or an inner signal ends the result at once, whatever the count.
  return Inner::create([source = *this, transform = std::move(transform)](const Subscriber<R>& subscriber) {
    // The outer signal counts as one pending source until it completes.
    auto pending = std::make_shared<detail::PendingCount>(1);
    auto finishOne = [subscriber, pending] {
      if (pending->finishOne()) subscriber.sendCompleted();
    };
    auto onValue = [subscriber, transform, pending, finishOne](const T& value) {
      Inner inner = transform(value);
      // Counted before the inner signal is subscribed, since it may complete during the subscribe
      // call: the count then goes 1, 2, 1 and the outer signal's share keeps the result open.
      pending->addOne();
      // The inner handle belongs to the downstream subscriber, so ending the result also stops
      // inner signals that are still running.
      subscriber.addDisposable(inner.subscribe(Observer<R>{[subscriber](const R& result) { subscriber.sendNext(result); },
                                                           [subscriber](const Error& error) { subscriber.sendError(error); },
                                                           finishOne}));
    };
    return source.subscribe(
        Observer<T>{onValue, [subscriber](const Error& error) { subscriber.sendError(error); }, finishOne});
  });
}

template <typename T>
template <typename U>
Signal<T> Signal<T>::takeUntil(Signal<U> trigger) const {
  return create([source = *this, trigger = std::move(trigger)](const Subscriber<T>& subscriber) {
    // The trigger is subscribed before the source so that one firing immediately lets no source
    // value through. Its error callback is left empty: a failing trigger does not end the result,
    // and the source simply runs on.
    subscriber.addDisposable(trigger.subscribe(
        Observer<U>{[subscriber](const U&) { subscriber.sendCompleted(); }, {}, [subscriber] { subscriber.sendCompleted(); }}));
    // The trigger may have completed the subscriber during the subscribe call above; the source's
    // work is then never started.
    if (subscriber.isDisposed()) return Disposable();
    return source.subscribe(subscriber);
  });
}

template <typename T>
Signal<T> Signal<T>::take(size_t count) const {
  // With a count of zero no value could ever reach the completing branch below, so the result
  // completes without subscribing to the source.
  if (count == 0) return empty();
  return create([source = *this, count](const Subscriber<T>& subscriber) {
    auto taken = std::make_shared<std::atomic<size_t>>(0);
    return source.subscribe(detail::forwardEnd<T>(subscriber, [subscriber, taken, count](const T& value) {
      // The index is claimed before the value is sent, so a value sent from inside the observer's
      // callback gets the next index. For take(2), indexes 0 and 1 pass, index 1 also completes,
      // and index 2 onwards is dropped.
      const size_t index = taken->fetch_add(1);
      if (index >= count) return;
      subscriber.sendNext(value);
      if (index + 1 == count) subscriber.sendCompleted();
    }));
  });
}

template <typename T>
Signal<T> Signal<T>::skip(size_t count) const {
  return create([source = *this, count](const Subscriber<T>& subscriber) {
    auto seen = std::make_shared<std::atomic<size_t>>(0);
    return source.subscribe(detail::forwardEnd<T>(subscriber, [subscriber, seen, count](const T& value) {
      // fetch_add returns the number of values seen before this one: skip(2) drops those that read
      // 0 and 1 and passes the one that reads 2.
      if (seen->fetch_add(1) >= count) subscriber.sendNext(value);
    }));
  });
}

// This signal is subscribed first, so if both send during subscription its values come first, and
// if it fails right then `other` is never subscribed.
template <typename T>
Signal<T> Signal<T>::mergeWith(Signal other) const {
  return merge(std::vector<Signal<T>>{*this, std::move(other)});
}

template <typename T>
Signal<T> merge(std::vector<Signal<T>> signals) {
  return Signal<T>::create([signals = std::move(signals)](const Subscriber<T>& subscriber) {
    // The count covers all sources before the first is subscribed, so a source that completes
    // immediately cannot end the merge while others have yet to start.
    auto pending = std::make_shared<detail::PendingCount>(signals.size());
    // Without sources no completion callback would ever run, so the end has to be sent here.
    if (signals.empty()) subscriber.sendCompleted();
    for (const auto& signal : signals) {
      // An earlier source may have failed, or an observer disposed the subscription, during its
      // subscribe call; the remaining sources are then not started.
      if (subscriber.isDisposed()) break;
      subscriber.addDisposable(
          signal.subscribe(Observer<T>{[subscriber](const T& value) { subscriber.sendNext(value); },
                                       [subscriber](const Error& error) { subscriber.sendError(error); },
                                       [subscriber, pending] {
                                         if (pending->finishOne()) subscriber.sendCompleted();
                                       }}));
    }
    return Disposable();
  });
}

template <typename T>
auto Signal<T>::ignoreNil() const requires detail::NilTraits<T>::kSupported {
  using Traits = detail::NilTraits<T>;
  using R = typename Traits::Value;
  return Signal<R>::create([source = *this](const Subscriber<R>& subscriber) {
    return source.subscribe(detail::forwardEnd<T>(subscriber, [subscriber](const T& value) {
      // The nil test must come first, because unwrapping dereferences the optional.
      if (!Traits::isNil(value)) subscriber.sendNext(Traits::unwrap(value));
    }));
  });
}

// The source still runs in full and its side effects happen; only its values stop here.
template <typename T>
Signal<T> Signal<T>::ignoreValues() const {
  return filter([](const T&) { return false; });
}

// The replacement signal is subscribed with the downstream subscriber itself, so its events and
// its end pass straight through and its handle is tied to that subscriber. An error from the
// replacement is not given to the handler again. The handler also sees the error raised when the
// source's producer drops its subscription unended.
template <typename T>
Signal<T> Signal<T>::catchError(std::function<Signal(const Error&)> handler) const {
  return create([source = *this, handler = std::move(handler)](const Subscriber<T>& subscriber) {
    return source.subscribe(Observer<T>{[subscriber](const T& value) { subscriber.sendNext(value); },
                                        [subscriber, handler](const Error& error) { handler(error).subscribe(subscriber); },
                                        [subscriber] { subscriber.sendCompleted(); }});
  });
}

template <typename T>
Signal<T> Signal<T>::doNext(std::function<void(const T&)> action) const {
  return create([source = *this, action = std::move(action)](const Subscriber<T>& subscriber) {
    return source.subscribe(detail::forwardEnd<T>(subscriber, [subscriber, action](const T& value) {
      // The action runs before the value is passed on, so its effects are in place when downstream
      // observers see the value.
      action(value);
      subscriber.sendNext(value);
    }));
  });
}

template <typename T>
Signal<T> Signal<T>::doError(std::function<void(const Error&)> action) const {
  return create([source = *this, action = std::move(action)](const Subscriber<T>& subscriber) {
    return source.subscribe(Observer<T>{[subscriber](const T& value) { subscriber.sendNext(value); },
                                        [subscriber, action](const Error& error) {
                                          // Runs only for an error from the source; a disposal
                                          // does not reach this callback.
                                          action(error);
                                          subscriber.sendError(error);
                                        },
                                        [subscriber] { subscriber.sendCompleted(); }});
  });
}

template <typename T>
Signal<T> Signal<T>::doCompleted(std::function<void()> action) const {
  return create([source = *this, action = std::move(action)](const Subscriber<T>& subscriber) {
    return source.subscribe(Observer<T>{[subscriber](const T& value) { subscriber.sendNext(value); },
                                        [subscriber](const Error& error) { subscriber.sendError(error); },
                                        [subscriber, action] {
                                          // The action comes before the completion is forwarded,
                                          // because forwarding it ends the downstream subscription
                                          // and runs its cleanup.
                                          action();
                                          subscriber.sendCompleted();
                                        }});
  });
}

template <typename T>
Signal<T> Signal<T>::deliverOn(std::shared_ptr<Executor> executor) const {
  // The tasks capture their own copy of the value or error, since the reference is only good
  // during the callback, and a copy of the subscriber, which keeps the subscription alive until
  // they run. Order is kept as long as the executor runs tasks in the order posted.
  return create([source = *this, executor = std::move(executor)](const Subscriber<T>& subscriber) {
    // Events posted before a disposal are dropped by the ended subscriber when they run.
    return source.subscribe(Observer<T>{
        [subscriber, executor](const T& value) { executor->post([subscriber, value] { subscriber.sendNext(value); }); },
        [subscriber, executor](const Error& error) { executor->post([subscriber, error] { subscriber.sendError(error); }); },
        [subscriber, executor] { executor->post([subscriber] { subscriber.sendCompleted(); }); }});
  });
}

template <typename T>
Signal<T> Signal<T>::deliverOnMainThread() const {
  // The queue is looked up inside the block, so the signal may be built before a main queue is
  // installed.
  return create([source = *this](const Subscriber<T>& subscriber) {
    return source.deliverOn(MainQueue::current()).subscribe(subscriber);
  });
}

template <typename T>
Signal<T> Signal<T>::subscribeOn(std::shared_ptr<Executor> executor) const {
  return create([source = *this, executor = std::move(executor)](const Subscriber<T>& subscriber) {
    // Only the start moves to the executor; events arrive on whichever thread the source sends
    // them. A subscription disposed before the task runs never starts the source.
    executor->post([source, subscriber] {
      if (!subscriber.isDisposed()) source.subscribe(subscriber);
    });
    // Nothing is running yet to cancel here. The posted task ties the source's handle to the
    // subscriber once it subscribes.
    return Disposable();
  });
}

namespace detail {

// State shared by the sources of one combineLatest() subscription. A slot stays empty until its
// source sends and keeps the last value after that source completes, so later values of the others
// are still combined with it.
template <typename... Ts>
struct CombineState {
  // Recursive because tuples are sent with it held, and an observer may make another source send
  // on the same thread.
  std::recursive_mutex mutex;
  std::tuple<std::optional<Ts>...> latest;  // guarded by mutex
  size_t active = sizeof...(Ts);           // guarded by mutex
};

template <size_t I, typename V, typename... Ts>
Disposable combineOne(const Signal<V>& signal, std::shared_ptr<CombineState<Ts...>> state,
                      const Subscriber<std::tuple<Ts...>>& subscriber) {
  return signal.subscribe(Observer<V>{
      [state, subscriber](const V& value) {
        // Sent under the lock so that concurrent sources cannot reorder the tuples.
        std::lock_guard lock(state->mutex);
        std::get<I>(state->latest) = value;
        // With two sources, a first value 1 fills (1, empty) and sends nothing; x from the second
        // sends (1, x), and a later 2 from the first sends (2, x).
        const bool ready = std::apply([](const auto&... slot) { return (slot.has_value() && ...); }, state->latest);
        if (ready) {
          subscriber.sendNext(std::apply([](const auto&... slot) { return std::tuple<Ts...>(*slot...); }, state->latest));
        }
      },
      [subscriber](const Error& error) { subscriber.sendError(error); },
      [state, subscriber] {
        // Taking the lock makes a completion wait for a tuple that another thread is still
        // sending, so the end cannot overtake it.
        std::lock_guard lock(state->mutex);
        if (--state->active == 0) subscriber.sendCompleted();
      }});
}

template <typename... Ts, size_t... Is>
void combineAll(const std::tuple<Signal<Ts>...>& signals, const Subscriber<std::tuple<Ts...>>& subscriber,
                std::index_sequence<Is...>) {
  // Sources are subscribed from left to right. If the first sends 1 and 2 while being subscribed,
  // only 2 is left in its slot when the second sends x, so the first tuple is (2, x).
  auto state = std::make_shared<CombineState<Ts...>>();
  (subscriber.addDisposable(combineOne<Is>(std::get<Is>(signals), state, subscriber)), ...);
}

}  // namespace detail

template <typename... Ts>
Signal<std::tuple<Ts...>> combineLatest(Signal<Ts>... signals) {
  using Out = std::tuple<Ts...>;
  // The index sequence gives each signal its own slot number, which keeps two signals of the same
  // type apart.
  return Signal<Out>::create([signals = std::make_tuple(std::move(signals)...)](const Subscriber<Out>& subscriber) {
    detail::combineAll(signals, subscriber, std::index_sequence_for<Ts...>{});
    return Disposable();
  });
}

}  // namespace qkl

#endif  // QKL_FOUNDATION_SIGNALOPERATORS_H_
