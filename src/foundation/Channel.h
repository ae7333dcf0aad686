#ifndef QKL_FOUNDATION_CHANNEL_H_
#define QKL_FOUNDATION_CHANNEL_H_

#include <utility>

#include "foundation/ReplaySubject.h"
#include "foundation/Subject.h"

namespace qkl {

template <typename T>
class Channel;

// One end of a Channel: values sent here reach the subscribers of the other end; its signal
// carries what the other end sends. Copies share the end.
// Thread-safe.
template <typename T>
class ChannelTerminal {
 public:
  void sendNext(const T& value) const { other_.sendNext(value); }
  // The end of either terminal ends both.
  void sendError(const Error& error) const {
    other_.sendError(error);
    values_.sendError(error);
  }
  void sendCompleted() const {
    other_.sendCompleted();
    values_.sendCompleted();
  }

  Signal<T> signal() const { return values_.signal(); }
  operator Signal<T>() const { return signal(); }

  Observer<T> asObserver() const {
    return Observer<T>{[self = *this](const T& value) { self.sendNext(value); },
                       [self = *this](const Error& error) { self.sendError(error); },
                       [self = *this] { self.sendCompleted(); }};
  }

 private:
  friend class Channel<T>;
  ChannelTerminal(detail::SubjectHandle<T> values, detail::SubjectHandle<T> other)
      : values_(std::move(values)), other_(std::move(other)) {}

  detail::SubjectHandle<T> values_;  // what subscribers of this end receive
  detail::SubjectHandle<T> other_;   // what subscribers of the other end receive
};

// A two-ended channel between a producer and its listeners. A value sent on the leading terminal
// reaches the subscribers of the following terminal, which also hands the latest such value to
// each new subscriber; a value sent on the following terminal reaches the current subscribers of
// the leading terminal only. A listener that must not see an earlier value first sends an empty
// value (nullptr, std::nullopt) on the leading terminal and then ignores empty values.
// Copies share the channel. Thread-safe.
template <typename T>
class Channel {
 public:
  Channel() : leading_(leadingValues_, followingValues_), following_(followingValues_, leadingValues_) {}

  const ChannelTerminal<T>& leadingTerminal() const { return leading_; }
  const ChannelTerminal<T>& followingTerminal() const { return following_; }

 private:
  Subject<T> leadingValues_;
  ReplaySubject<T> followingValues_{1};
  ChannelTerminal<T> leading_;
  ChannelTerminal<T> following_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_CHANNEL_H_
