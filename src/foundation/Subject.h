#ifndef QKL_FOUNDATION_SUBJECT_H_
#define QKL_FOUNDATION_SUBJECT_H_

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <variant>
#include <vector>

#include "foundation/Signal.h"

namespace qkl {
namespace detail {

// The shared state of a subject: its current subscribers, the values kept for late subscribers
// (up to `capacity`) and, once ended, how it ended. A subscriber that comes after the end gets the
// kept values and the same end at once, so no subscription waits forever.
template <typename T>
class SubjectCore {
 public:
  explicit SubjectCore(size_t capacity) : capacity_(capacity) {}

  // The subscribers cannot receive anything more once no one can send: end them, silently (a
  // subject that goes away is not lost work), so that the chains hanging from them are released.
  ~SubjectCore() {
    for (auto& [id, subscriber] : subscribers_) subscriber.outer.endSilently();
  }

  void sendNext(const T& value) {
    for (const auto& subscriber : snapshot([&] {
           if (capacity_ == 0) return;
           history_.push_back(value);
           if (history_.size() > capacity_) history_.pop_front();
         })) {
      subscriber->sendNext(value);
    }
  }

  void sendError(const Error& error) {
    for (const auto& subscriber : finish(error)) subscriber->sendError(error);
  }
  void sendCompleted() {
    for (const auto& subscriber : finish(std::monostate())) subscriber->sendCompleted();
  }

  static Signal<T> signal(const std::shared_ptr<SubjectCore>& core) {
    return Signal<T>::create([core](const Subscriber<T>& subscriber) { return core->add(subscriber); });
  }

 private:
  using Entry = std::shared_ptr<SubscriberState<T>>;
  // A subscriber of the subject: what it forwards through, and the subscription it forwards to.
  struct Subscription {
    Entry forward;
    Subscriber<T> outer;
  };
  using End = std::variant<std::monostate, Error>;  // completed, or failed with the error

  Disposable add(const Subscriber<T>& subscriber) {
    auto forward = std::make_shared<SubscriberState<T>>(subscriber.asObserver());
    // The kept values must reach the new subscriber before anything sent from now on. Holding its
    // delivery makes concurrent senders wait for the replay, without holding the subject's lock
    // while observers run.
    auto delivery = forward->holdDelivery();
    std::deque<T> replay;
    std::optional<End> end;
    uint64_t id = 0;
    {
      std::lock_guard lock(mutex_);
      replay = history_;
      end = end_;
      if (!end) {
        id = nextId_++;
        subscribers_.emplace_back(id, Subscription{forward, subscriber});
      }
    }
    for (const auto& value : replay) forward->sendNext(value);
    if (end) {
      if (const auto* error = std::get_if<Error>(&*end)) {
        forward->sendError(*error);
      } else {
        forward->sendCompleted();
      }
      return Disposable();
    }
    return Disposable([weak = self_, id, weakForward = std::weak_ptr<SubscriberState<T>>(forward)] {
      if (auto core = weak.lock()) core->remove(id);
      if (auto live = weakForward.lock()) live->dispose();
    });
  }

  void remove(uint64_t id) {
    std::lock_guard lock(mutex_);
    std::erase_if(subscribers_, [id](const auto& entry) { return entry.first == id; });
  }

  template <typename Record>
  std::vector<Entry> snapshot(Record record) {
    std::lock_guard lock(mutex_);
    if (end_) return {};
    record();
    std::vector<Entry> result;
    result.reserve(subscribers_.size());
    for (const auto& entry : subscribers_) result.push_back(entry.second.forward);
    return result;
  }

  std::vector<Entry> finish(End end) {
    std::lock_guard lock(mutex_);
    if (end_) return {};
    end_ = std::move(end);
    std::vector<Entry> result;
    for (auto& entry : subscribers_) result.push_back(std::move(entry.second.forward));
    subscribers_.clear();
    return result;
  }

  template <typename>
  friend class SubjectHandle;

  const size_t capacity_;
  std::weak_ptr<SubjectCore> self_;  // constant after creation
  std::mutex mutex_;  // never held while observers run
  std::vector<std::pair<uint64_t, Subscription>> subscribers_;  // guarded by mutex_
  std::deque<T> history_;                                // guarded by mutex_
  std::optional<End> end_;                               // guarded by mutex_
  uint64_t nextId_ = 0;                                  // guarded by mutex_
};

// What Subject and ReplaySubject share: a copyable handle on one core.
template <typename T>
class SubjectHandle {
 public:
  void sendNext(const T& value) const { core_->sendNext(value); }
  void sendError(const Error& error) const { core_->sendError(error); }
  void sendCompleted() const { core_->sendCompleted(); }

  // The subject as a signal; the signal keeps the subject alive.
  Signal<T> signal() const { return SubjectCore<T>::signal(core_); }
  operator Signal<T>() const { return signal(); }

  // An observer that sends into this subject, to subscribe it to a signal.
  Observer<T> asObserver() const {
    return Observer<T>{[core = core_](const T& value) { core->sendNext(value); },
                       [core = core_](const Error& error) { core->sendError(error); },
                       [core = core_] { core->sendCompleted(); }};
  }

 protected:
  explicit SubjectHandle(size_t capacity) : core_(std::make_shared<SubjectCore<T>>(capacity)) { core_->self_ = core_; }

 private:
  std::shared_ptr<SubjectCore<T>> core_;
};

}  // namespace detail

// A hot signal fed by hand: each value goes to the subscribers present when it is sent. A
// subscriber that comes after the end receives the end at once. Copies share one subject.
// Thread-safe.
template <typename T>
class Subject : public detail::SubjectHandle<T> {
 public:
  Subject() : detail::SubjectHandle<T>(0) {}
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_SUBJECT_H_
