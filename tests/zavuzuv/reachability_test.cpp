/*
 * Checks how reachability flags become a network status and how changes of those flags reach
 * observers. A monitor owns a source, reads the flags from it on demand and, once started, gives
 * it a callback to announce changes; the notification is then posted through the current main
 * queue. Scripted sources and replacement queues let the tests decide when a change happens and
 * when its notification runs. Since the main queue is shared by the whole process, a test that
 * swaps it puts the previous one back at the end. The last tests use the Linux source, first on
 * the real system and then over a fake network status.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/FakeNetworkStatus.h"
#include "zavuzuv/Utilities/QNLinuxReachabilitySource.h"
#include "zavuzuv/Utilities/QNReachability.h"

namespace {

constexpr uint32_t R = kQNReachabilityFlagReachable;
constexpr uint32_t W = kQNReachabilityFlagIsWWAN;
constexpr uint32_t T = kQNReachabilityFlagTransientConnection;
constexpr uint32_t C = kQNReachabilityFlagConnectionRequired;
constexpr uint32_t OnTraffic = kQNReachabilityFlagConnectionOnTraffic;
constexpr uint32_t OnDemand = kQNReachabilityFlagConnectionOnDemand;
constexpr uint32_t I = kQNReachabilityFlagInterventionRequired;
constexpr uint32_t D = kQNReachabilityFlagIsDirect;

// A source whose flags the test sets; change() plays the operating system's announcement.
class ScriptedSource : public QNReachabilitySource {
 public:
  // The flags stay in the test's own variable, so assigning to it changes what the monitor reads
  // next. That variable has to outlive the monitor that owns this source.
  explicit ScriptedSource(std::optional<uint32_t>* flags) : flags_(flags) {}
  std::optional<uint32_t> flags() override { return *flags_; }
  bool start(std::function<void()> changed) override {
    changed_ = std::move(changed);
    return true;
  }
  void stop() override { changed_ = nullptr; }
  void change() {
    // The callback is empty before start() and after stop(), and calling an empty std::function
    // throws.
    if (changed_) changed_();
  }

 private:
  std::optional<uint32_t>* flags_;
  std::function<void()> changed_;
};

TEST(QNReachability, StatusFromFlags) {
  struct Case {
    uint32_t flags;
    std::optional<std::string> radio;
    int64_t status;
  } cases[] = {
      {R, std::nullopt, kQNReachableViaWiFi},
      {R | C, std::nullopt, kQNNotReachable},
      {R | C | OnTraffic, std::nullopt, kQNReachableViaWiFi},
      {R | C | OnDemand, std::nullopt, kQNReachableViaWiFi},
      {R | C | OnTraffic | I, std::nullopt, kQNNotReachable},
      {R | W, kQNRadioAccessTechnologyLTE, kQNReachableVia4G},
      {R | W, kQNRadioAccessTechnologyEdge, kQNReachableVia2G},
      {R | W, kQNRadioAccessTechnologyGPRS, kQNReachableVia2G},
      {R | W, "CTRadioAccessTechnologyWCDMA", kQNReachableVia3G},
      {R | W, std::nullopt, kQNReachableViaWWAN},
      {R | W | T, std::nullopt, kQNReachableVia3G},
      {R | W | T | C, std::nullopt, kQNReachableVia2G},
      {W | T | C | OnTraffic | D, kQNRadioAccessTechnologyLTE, kQNNotReachable},
      {0, std::nullopt, kQNNotReachable},
  };
  for (const Case& c : cases) {
    std::optional<uint32_t> flags = c.flags;
    QNReachability monitor(std::make_unique<ScriptedSource>(&flags), [&c] { return c.radio; });
    EXPECT_EQ(monitor.networkStatusForFlags(c.flags), c.status) << c.flags << " " << c.radio.value_or("-");
    EXPECT_EQ(monitor.currentReachabilityStatus(), c.status) << c.flags;
  }
}

TEST(QNReachability, LocalWiFiNeedsReachableAndDirect) {
  std::optional<uint32_t> flags;
  QNReachability monitor(std::make_unique<ScriptedSource>(&flags));
  monitor.setAlwaysReturnLocalWiFiStatus(true);
  // Only R and D together give 1; either one alone gives 10. W and C make no difference here,
  // unlike in the general rule, where C could make the network unreachable.
  for (auto [value, status] : {std::pair<uint32_t, int64_t>{R | D, 1}, {R, 10}, {D, 10}, {R | D | W | C, 1}}) {
    EXPECT_EQ(monitor.localWiFiStatusForFlags(value), status) << value;
    flags = value;
    EXPECT_EQ(monitor.currentReachabilityStatus(), status) << value;
  }
  flags.reset();  // unreadable flags
  EXPECT_EQ(monitor.currentReachabilityStatus(), kQNNotReachable);
  EXPECT_FALSE(monitor.connectionRequired());
}

TEST(QNReachability, NotifiesEachChangeOfFlagsOnTheMainQueue) {
  auto main = std::make_shared<qkl::VirtualMainQueue>();
  auto previous = qkl::MainQueue::setCurrent(main);
  std::optional<uint32_t> flags = R;
  auto source = std::make_unique<ScriptedSource>(&flags);
  // Taken before the move, this pointer stays valid for as long as the monitor, which owns the
  // source, is alive.
  ScriptedSource* raw = source.get();
  auto monitor = std::make_shared<QNReachability>(std::move(source));

  std::vector<int64_t> seen;
  qkl::Disposable observer = qkl::NotificationCenter::defaultCenter().addObserver(
      kNetworkQNReachabilityChangedNotification, [&](const qkl::Notification& note) {
        auto object = std::any_cast<std::shared_ptr<QNReachability>>(note.userInfo.at(kQNReachabilityObjectKey));
        EXPECT_EQ(object, monitor);
        seen.push_back(object->currentReachabilityStatus());
      });

  raw->change();  // before startNotifier: nothing is watched
  main->runUntilIdle();
  EXPECT_TRUE(seen.empty());

  ASSERT_TRUE(monitor->startNotifier());
  main->runUntilIdle();
  EXPECT_EQ(seen, std::vector<int64_t>{kQNReachableViaWiFi}) << "the first flags are reported";
  seen.clear();
  raw->change();  // same flags: no notification
  main->runUntilIdle();
  EXPECT_TRUE(seen.empty());

  flags = R | C;
  raw->change();
  EXPECT_TRUE(seen.empty()) << "posted on the main queue, not on the source's thread";
  main->runUntilIdle();
  flags = 0;
  raw->change();
  main->runUntilIdle();
  // Both changes are reported although the status is the same, because the monitor compares flags
  // (R | C, then 0) and not the status derived from them.
  EXPECT_EQ(seen, (std::vector<int64_t>{kQNNotReachable, kQNNotReachable}));

  monitor->stopNotifier();
  // R differs from the last flags, 0, so the silence that follows comes from stopNotifier() and
  // not from the check for unchanged flags.
  flags = R;
  raw->change();
  main->runUntilIdle();
  EXPECT_EQ(seen.size(), 2u);

  // The observer's lambda refers to locals of this test, so it must be gone before they are.
  observer.dispose();
  qkl::MainQueue::setCurrent(previous);
}

// A main queue that drops its tasks; while held, post() waits until it is let go.
class HeldQueue : public qkl::MainQueue {
 public:
  void post(std::function<void()>) override {
    std::unique_lock lock(mutex_);
    // Until hold() is called a post returns at once, so starting the monitor does not block.
    if (!held_) return;
    posting_ = true;
    changed_.notify_all();
    // Waiting releases the mutex, which lets letGo() take it. The dropped task is destroyed only
    // after this returns, so references it captured live until then.
    changed_.wait(lock, [this] { return !held_; });
  }
  void postAfter(Duration, std::function<void()> task) override { post(std::move(task)); }
  bool isMainThread() const override { return false; }
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void waitForPost() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return posting_; });
  }
  void letGo() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool held_ = false;
  bool posting_ = false;
};

// A source that notes the thread its watch was stopped on.
class ThreadNotingSource : public QNReachabilitySource {
 public:
  explicit ThreadNotingSource(std::promise<std::thread::id>* stoppedOn) : stoppedOn_(stoppedOn) {}
  std::optional<uint32_t> flags() override { return kQNReachabilityFlagReachable; }
  bool start(std::function<void()> changed) override {
    changed_ = std::move(changed);
    return true;
  }
  void stop() override {
    // A promise can be set only once, so a second stop(), which finds the callback already
    // cleared, must not report again.
    if (changed_) stoppedOn_->set_value(std::this_thread::get_id());
    changed_ = nullptr;
  }
  std::function<void()> changed_;

 private:
  std::promise<std::thread::id>* stoppedOn_;
};

// The operating system's watch cannot stop itself from inside its own callback (it would join its
// own thread), so a monitor released while a change is being announced must not end there.
TEST(QNReachability, AMonitorReleasedDuringAnAnnouncementIsNotDestroyedOnTheWatchThread) {
  auto main = std::make_shared<HeldQueue>();
  auto previous = qkl::MainQueue::setCurrent(main);
  std::promise<std::thread::id> stoppedOn;
  auto source = std::make_unique<ThreadNotingSource>(&stoppedOn);
  ThreadNotingSource* raw = source.get();
  auto monitor = std::make_shared<QNReachability>(std::move(source));
  ASSERT_TRUE(monitor->startNotifier());
  // The copy lets the watch thread call the callback without touching the source, whose stop()
  // clears the member.
  std::function<void()> changed = raw->changed_;

  main->hold();
  std::promise<std::thread::id> watchId;
  std::thread watch([&] {
    watchId.set_value(std::this_thread::get_id());
    changed();
  });
  // Once the watch thread is inside post(), the test gives up its reference and only then lets the
  // post return. Had the announcement held the last strong reference, the monitor would end on the
  // watch thread, and the comparison of thread ids below would fail.
  main->waitForPost();
  monitor.reset();
  main->letGo();
  watch.join();
  auto stopped = stoppedOn.get_future();
  ASSERT_EQ(stopped.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  EXPECT_NE(stopped.get(), watchId.get_future().get());
  qkl::MainQueue::setCurrent(previous);
}

TEST(QNReachability, LinuxMonitorsCanBeMadeAndRead) {
  auto internet = QNReachability::reachabilityForInternetConnection();
  ASSERT_NE(internet, nullptr);
  int64_t status = internet->currentReachabilityStatus();
  // The result depends on the machine that runs the test, so any status the Linux source can give
  // without a radio name is accepted.
  EXPECT_TRUE(status == kQNNotReachable || status == kQNReachableViaWiFi || status == kQNReachableViaWWAN) << status;
  auto local = QNReachability::reachabilityWithHostName("localhost");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->currentReachabilityStatus(), kQNReachableViaWiFi);
  EXPECT_TRUE(QNReachability::reachabilityForLocalWiFi()->alwaysReturnLocalWiFiStatus());
  EXPECT_EQ(QNReachability::reachabilityWithHostName(""), nullptr);
}

// The account library's host source reads the same network status as the transport's monitor,
// with the same cellular rule, and passes its change announcements on.
TEST(QNReachability, HostSourceReadsThePlatformNetworkStatus) {
  auto network = std::make_shared<qkl::FakeNetworkStatus>();
  auto source = QNLinuxReachabilitySource::forHost("school.example", network);
  ASSERT_NE(source, nullptr);
  int changes = 0;
  ASSERT_TRUE(source->start([&] { ++changes; }));
  EXPECT_EQ(source->flags(), 0u);
  network->setLan();
  EXPECT_EQ(source->flags(), kQNReachabilityFlagReachable);
  network->set({true, "rmnet0"});
  EXPECT_EQ(source->flags(), kQNReachabilityFlagReachable | kQNReachabilityFlagIsWWAN);
  // The network claims to be reachable but names no interface, and the source trusts the missing
  // name over the claim.
  network->set({true, ""});
  EXPECT_EQ(source->flags(), 0u) << "no default route";
  EXPECT_EQ(changes, 3);
  source->stop();
  network->setLan();
  EXPECT_EQ(changes, 3) << "nothing after stop()";
}

}  // namespace
