#include <gtest/gtest.h>

#include <atomic>

#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/VirtualMainQueue.h"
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
  explicit ScriptedSource(std::optional<uint32_t>* flags) : flags_(flags) {}
  std::optional<uint32_t> flags() override { return *flags_; }
  bool start(std::function<void()> changed) override {
    changed_ = std::move(changed);
    return true;
  }
  void stop() override { changed_ = nullptr; }
  void change() {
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
  EXPECT_EQ(seen, (std::vector<int64_t>{kQNNotReachable, kQNNotReachable}));

  monitor->stopNotifier();
  flags = R;
  raw->change();
  main->runUntilIdle();
  EXPECT_EQ(seen.size(), 2u);

  observer.dispose();
  qkl::MainQueue::setCurrent(previous);
}

TEST(QNReachability, LinuxMonitorsCanBeMadeAndRead) {
  auto internet = QNReachability::reachabilityForInternetConnection();
  ASSERT_NE(internet, nullptr);
  int64_t status = internet->currentReachabilityStatus();
  EXPECT_TRUE(status == kQNNotReachable || status == kQNReachableViaWiFi || status == kQNReachableViaWWAN) << status;
  auto local = QNReachability::reachabilityWithHostName("localhost");
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->currentReachabilityStatus(), kQNReachableViaWiFi);
  EXPECT_TRUE(QNReachability::reachabilityForLocalWiFi()->alwaysReturnLocalWiFiStatus());
  EXPECT_EQ(QNReachability::reachabilityWithHostName(""), nullptr);
}

}  // namespace
