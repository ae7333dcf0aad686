#ifndef QKL_TESTS_PLATFORM_HTTPTESTSUPPORT_H_
#define QKL_TESTS_PLATFORM_HTTPTESTSUPPORT_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "foundation/Executor.h"
#include "platform/HttpClient.h"

namespace qkl::test {

// An executor with one worker thread, so tests can see that completions run on it.
class WorkerExecutor final : public Executor {
 public:
  WorkerExecutor() : thread_([this] { run(); }) {}
  ~WorkerExecutor() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
  }

  void post(std::function<void()> task) override {
    {
      std::lock_guard lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    wake_.notify_all();
  }

  bool isCurrent() const override { return std::this_thread::get_id() == thread_.get_id(); }

  // Returns once every task posted before the call has run.
  void flush() {
    std::mutex doneMutex;
    std::condition_variable doneWake;
    bool done = false;
    post([&] {
      std::lock_guard lock(doneMutex);
      done = true;
      doneWake.notify_all();
    });
    std::unique_lock lock(doneMutex);
    doneWake.wait(lock, [&] { return done; });
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      auto task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::thread thread_;
};

struct Outcome {
  HttpResponse response;
  std::optional<Error> error;
  bool onExecutor = false;

  std::string body() const { return std::string(response.body.begin(), response.body.end()); }
  int64_t code() const { return error ? error->code : 0; }
};

// Collects the outcomes of completions in the order they ran.
class Outcomes {
 public:
  explicit Outcomes(Executor& executor) : executor_(executor) {}

  HttpCompletion completion() {
    return [this](HttpResponse response, std::optional<Error> error) {
      std::lock_guard lock(mutex_);
      outcomes_.push_back(Outcome{std::move(response), std::move(error), executor_.isCurrent()});
      wake_.notify_all();
    };
  }

  // Waits (at most a generous 10 s, so a broken client fails instead of hanging) for `count`
  // outcomes, and returns all of them.
  std::vector<Outcome> waitFor(size_t count) {
    std::unique_lock lock(mutex_);
    wake_.wait_for(lock, std::chrono::seconds(10), [&] { return outcomes_.size() >= count; });
    return outcomes_;
  }

  Outcome waitForOne() {
    auto all = waitFor(1);
    return all.empty() ? Outcome{} : all.front();
  }

  size_t count() {
    std::lock_guard lock(mutex_);
    return outcomes_.size();
  }

 private:
  Executor& executor_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Outcome> outcomes_;
};

inline HttpBytes bytesOf(const std::string& text) { return HttpBytes(text.begin(), text.end()); }

}  // namespace qkl::test

#endif  // QKL_TESTS_PLATFORM_HTTPTESTSUPPORT_H_
