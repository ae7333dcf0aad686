/*
 * Helpers for tests that run an ImClient while the main queue works on another thread. onMain
 * carries a piece of work over to the queue and brings its result back, and EventLog turns the
 * client's callbacks into short texts under a lock. The test thread then waits for a text to
 * appear instead of sleeping. The log only grows, so waits and counts look at everything since it
 * was created.
 */
#ifndef QKL_TESTS_IM_IMTESTING_H_
#define QKL_TESTS_IM_IMTESTING_H_

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/ThreadMainQueue.h"
#include "im/ImClient.h"

namespace qkl::testing {

// Runs `task` on the main queue and waits for its result.
template <class F>
inline auto onMain(MainQueue& queue, F task) -> decltype(task()) {
  // A packaged_task cannot be copied, so the posted lambda refers to this local one, and get()
  // keeps the frame waiting until the result is there. Call this from a thread other than the
  // queue's, which has to be free to run the task. An exception thrown by the task comes out of
  // get().
  std::packaged_task<decltype(task())()> packaged(std::move(task));
  auto future = packaged.get_future();
  queue.post([&packaged] { packaged(); });
  return future.get();
}

// Writes down what an ImClient reports, as short texts, from the main queue; the test thread waits.
class EventLog : public ImChatListener {
 public:
  void add(std::string event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    changed_.notify_all();
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  size_t count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    for (const auto& e : events_) n += e == event;
    return n;
  }
  // Counts the whole log and not just what arrives after the call, so an event that came early is
  // not lost. To wait for a second login after one is logged, pass times = 2. The result is false
  // if the time runs out first.
  bool waitFor(const std::string& event, std::chrono::milliseconds timeout = std::chrono::seconds(15), size_t times = 1) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      size_t n = 0;
      for (const auto& e : events_) n += e == event;
      return n >= times;
    });
  }

  // Waits for any one of `events`.
  bool waitForAny(const std::vector<std::string>& any, std::chrono::milliseconds timeout = std::chrono::seconds(15)) {
    // Also true at once if one of the texts is already in the log.
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
      return std::find_first_of(events_.begin(), events_.end(), any.begin(), any.end()) != events_.end();
    });
  }

  void didLoginWithInfo(const std::optional<ImLoginInfo>&, const std::optional<ImError>& error) override {
    add(error ? "login error " + std::to_string(error->errorCode) : "login");
  }
  void didLoginFromOtherDevice() override { add("elsewhere"); }
  void didUnreadMessagesCountChanged() override { add("unread"); }
  void didUpdateGroupList(const std::vector<ImGroupPtr>& groups, const std::optional<ImError>& error) override {
    add(error ? "groups error" : "groups " + std::to_string(groups.size()));
  }
  void didReceiveCmdMessage(const ImMessagePtr& message) override { add("command " + message->firstBody()->command.value_or("")); }
  void didReceiveOfflineCmdMessages(const std::vector<ImMessagePtr>& messages) override {
    // One entry per message, so an empty batch leaves no trace in the log.
    for (const auto& m : messages) add("offline command " + m->firstBody()->command.value_or(""));
  }
  void willSendMessage(const ImMessagePtr& message, const std::optional<ImError>&) override {
    // The number is the delivery state at the moment of the call, since the text is built right
    // away; the error argument is not written down.
    add("will send " + message->messageId + " " + std::to_string(message->deliveryState));
  }
  void didSendMessage(const ImMessagePtr& message, const std::optional<ImError>& error) override {
    add("sent " + message->messageId + " " + std::to_string(message->deliveryState));
  }
  void didReceiveMessage(const ImMessagePtr& message) override {
    add("received " + message->conversationChatter + " " + message->from + " " + message->firstBody()->text);
  }
  void didReceiveOfflineMessages(const std::vector<ImMessagePtr>& messages) override {
    for (const auto& m : messages) add("offline " + m->conversationChatter + " " + m->from + " " + m->firstBody()->text);
  }

 private:
  // Mutable because the const readers lock it as well.
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> events_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_IM_IMTESTING_H_
