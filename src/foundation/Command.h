#ifndef QKL_FOUNDATION_COMMAND_H_
#define QKL_FOUNDATION_COMMAND_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <variant>

#include "foundation/MainQueue.h"
#include "foundation/Property.h"
#include "foundation/ReplaySubject.h"
#include "foundation/Subject.h"

namespace qkl {

inline constexpr const char* kCommandErrorDomain = "QKLCommandErrorDomain";
// execute() was called while the command was disabled (or already running).
inline constexpr int64_t kCommandErrorNotEnabled = 1;

// An action a screen binds to a control: execute(input) starts the work that the block makes
// and tells the control whether it may run (enabled()) and whether it runs (executing()).
// While an execution runs the command is disabled, unless concurrent execution is allowed.
// Errors of executions are also sent on errors(), which controls use to report them.
// Confined to the main queue: execute() and the setters run there, and the bookkeeping of an
// execution that ends on another thread is posted there.
template <typename In, typename Out>
class Command {
 public:
  using Block = std::function<Signal<Out>(const In&)>;

  explicit Command(Block block) : Command(Signal<bool>::never(), std::move(block)) {}

  // Enabled while the latest value of `enabledSignal` (true until it sends one) is true.
  Command(Signal<bool> enabledSignal, Block block) : state_(std::make_shared<State>(std::move(block))) {
    std::weak_ptr<State> weak = state_;
    enabledSubscription_.add(enabledSignal.subscribeNext([weak](const bool& enabled) {
      runOnMainThread([weak, enabled] {
        if (auto state = weak.lock()) state->setEnabledInput(enabled);
      });
    }));
  }

  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Starts an execution and returns its results, replayed to every subscriber; the work runs
  // whether or not anyone subscribes. A disabled command returns a signal that fails with
  // kCommandErrorNotEnabled and starts nothing.
  Signal<Out> execute(const In& input) const {
    if (!state_->begin()) return Signal<Out>::error(Error{kCommandErrorDomain, kCommandErrorNotEnabled, "The command is disabled and cannot be executed.", {}});
    ReplaySubject<Out> results;
    std::weak_ptr<State> weak = state_;
    auto finish = [weak](const Error* error) {
      std::optional<Error> failure = error ? std::optional<Error>(*error) : std::nullopt;
      runOnMainThread([weak, failure] {
        if (auto state = weak.lock()) state->end(failure);
      });
    };
    state_->block(input).subscribe(Observer<Out>{[results](const Out& value) { results.sendNext(value); },
                                                 [results, finish](const Error& error) {
                                                   results.sendError(error);
                                                   finish(&error);
                                                 },
                                                 [results, finish] {
                                                   results.sendCompleted();
                                                   finish(nullptr);
                                                 }});
    return results.signal();
  }
  Signal<Out> execute() const requires std::is_same_v<In, std::monostate> { return execute(std::monostate()); }

  // Current state, then every change.
  Signal<bool> enabled() const { return state_->enabled.values(); }
  Signal<bool> executing() const { return state_->executing.values(); }
  bool isEnabled() const { return state_->enabled.value(); }
  bool isExecuting() const { return state_->executing.value(); }

  // Errors of executions, on the main queue.
  Signal<Error> errors() const { return state_->errors.signal(); }

  // Default: false.
  bool allowsConcurrentExecution() const {
    std::lock_guard lock(state_->mutex);
    return state_->allowsConcurrent;
  }
  void setAllowsConcurrentExecution(bool allow) {
    {
      std::lock_guard lock(state_->mutex);
      state_->allowsConcurrent = allow;
    }
    state_->publish();
  }

 private:
  struct State {
    explicit State(Block b) : block(std::move(b)) {}

    bool begin() {
      {
        std::lock_guard lock(mutex);
        if (!canStart()) return false;
        ++running;
      }
      publish();
      return true;
    }

    void end(const std::optional<Error>& failure) {
      {
        std::lock_guard lock(mutex);
        --running;
      }
      publish();
      if (failure) errors.sendNext(*failure);
    }

    void setEnabledInput(bool value) {
      {
        std::lock_guard lock(mutex);
        enabledInput = value;
      }
      publish();
    }

    bool canStart() const { return enabledInput && (allowsConcurrent || running == 0); }

    // Sends the derived states when they changed.
    void publish() {
      bool nowExecuting, nowEnabled;
      {
        std::lock_guard lock(mutex);
        nowExecuting = running > 0;
        nowEnabled = canStart();
      }
      if (executing.value() != nowExecuting) executing.setValue(nowExecuting);
      if (enabled.value() != nowEnabled) enabled.setValue(nowEnabled);
    }

    const Block block;
    Property<bool> executing{false};
    Property<bool> enabled{true};
    Subject<Error> errors;

    mutable std::mutex mutex;
    bool enabledInput = true;       // guarded by mutex
    bool allowsConcurrent = false;  // guarded by mutex
    size_t running = 0;             // guarded by mutex
  };

  std::shared_ptr<State> state_;
  ScopedDisposable enabledSubscription_;
};

}  // namespace qkl

#endif  // QKL_FOUNDATION_COMMAND_H_
