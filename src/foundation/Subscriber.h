#ifndef QKL_FOUNDATION_SUBSCRIBER_H_
#define QKL_FOUNDATION_SUBSCRIBER_H_

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>

#include "foundation/Disposable.h"
#include "foundation/Error.h"

namespace qkl {

// What a subscription calls: every value, then either the completion or the error. Missing
// callbacks are skipped.
template <typename T>
struct Observer {
  std::function<void(const T&)> next;
  std::function<void(const Error&)> error;
  std::function<void()> completed;
};

namespace detail {

// One subscription. It ends exactly once, by completion, error or disposal; events after the end
// are dropped, the observer is released and the resources (the producer's cleanup, upstream
// subscriptions) are disposed. Events are delivered one at a time even when producers send from
// several threads. Destroying an unended subscription fails its observer with lostError() (no
// caller waits for an end that can no longer come) and disposes its resources, so dropped work is
// cancelled rather than leaked.
template <typename T>
class SubscriberState {
 public:
  explicit SubscriberState(Observer<T> observer) : observer_(std::make_shared<Observer<T>>(std::move(observer))) {}
  ~SubscriberState() {
    // No one holds the sending side any more. The observer hears of it on the thread that let go.
    if (!stopped_.exchange(true) && !neverEnds_) {
      if (auto observer = takeObserver(); observer && observer->error) observer->error(lostError());
    }
    resources_.dispose();
  }

  SubscriberState(const SubscriberState&) = delete;
  SubscriberState& operator=(const SubscriberState&) = delete;

  void sendNext(const T& value) {
    std::lock_guard delivery(delivery_);
    if (stopped_) return;
    if (auto observer = currentObserver(); observer && observer->next) observer->next(value);
  }

  void sendError(const Error& error) {
    end([&](const Observer<T>& observer) {
      if (observer.error) observer.error(error);
    });
  }

  void sendCompleted() {
    end([](const Observer<T>& observer) {
      if (observer.completed) observer.completed();
    });
  }

  // Ends the subscription without telling the observer. Safe from any thread and from inside a
  // callback; a callback already running on another thread finishes.
  void dispose() {
    stopped_ = true;
    takeObserver();
    resources_.dispose();
  }

  // Marks a subscription that by design never ends: letting it go tells the observer nothing.
  void neverEnds() { neverEnds_ = true; }

  // True once the subscription has ended: producers may stop their work early.
  bool isStopped() const { return stopped_; }

  void addResource(Disposable disposable) { resources_.add(std::move(disposable)); }

  // Holds back events from other threads while the caller delivers a batch of its own (events
  // sent meanwhile on the calling thread still pass).
  std::unique_lock<std::recursive_mutex> holdDelivery() { return std::unique_lock(delivery_); }

 private:
  template <typename Deliver>
  void end(Deliver deliver) {
    {
      std::lock_guard delivery(delivery_);
      if (stopped_.exchange(true)) return;
      // The observer is held by this frame while it runs, so a callback may dispose freely.
      if (auto observer = takeObserver()) deliver(*observer);
    }
    resources_.dispose();
  }

  std::shared_ptr<Observer<T>> currentObserver() {
    std::lock_guard lock(observerMutex_);
    return observer_;
  }

  std::shared_ptr<Observer<T>> takeObserver() {
    std::lock_guard lock(observerMutex_);
    return std::exchange(observer_, nullptr);
  }

  // Serialises events; recursive because a callback may send into the same subscription.
  std::recursive_mutex delivery_;
  std::atomic<bool> stopped_{false};
  std::atomic<bool> neverEnds_{false};
  std::mutex observerMutex_;
  std::shared_ptr<Observer<T>> observer_;  // guarded by observerMutex_; null once ended
  CompositeDisposable resources_;
};

}  // namespace detail

// The sending side of one subscription, handed to a signal's subscribe block. The subscription
// lives as long as its producer holds the Subscriber (or it ends); copies share it.
// Thread-safe.
template <typename T>
class Subscriber {
 public:
  explicit Subscriber(std::shared_ptr<detail::SubscriberState<T>> state) : state_(std::move(state)) {}

  void sendNext(const T& value) const { state_->sendNext(value); }
  void sendError(const Error& error) const { state_->sendError(error); }
  void sendCompleted() const { state_->sendCompleted(); }

  // Ends the subscription without telling the observer: for a producer that goes away by design
  // (a subject), whose subscribers are not waiting on lost work.
  void endSilently() const { state_->dispose(); }

  // True once the subscription ended (completed, failed or disposed).
  bool isDisposed() const { return state_->isStopped(); }

  // Disposes `disposable` when the subscription ends (at once when it already has).
  void addDisposable(Disposable disposable) const { state_->addResource(std::move(disposable)); }

  Observer<T> asObserver() const {
    return Observer<T>{[state = state_](const T& value) { state->sendNext(value); },
                       [state = state_](const Error& error) { state->sendError(error); },
                       [state = state_] { state->sendCompleted(); }};
  }

 private:
  std::shared_ptr<detail::SubscriberState<T>> state_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_SUBSCRIBER_H_
