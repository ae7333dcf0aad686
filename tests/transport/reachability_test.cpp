// The network kind from the interface monitor's reports and the radio technology.
#include <gtest/gtest.h>

#include "foundation/VirtualMainQueue.h"
#include "platform/FakeNetworkStatus.h"
#include "transport/QNNetworkReachability.h"

namespace {

// Hands the callback it receives in start() to the fixture through a pointer, so a test can play
// the system's reports by calling it. The pointed-to function must outlive the monitor.
class ScriptedMonitor final : public QNNetworkReachability::HostMonitor {
 public:
  explicit ScriptedMonitor(std::function<void(uint64_t)>* report) : report_(report) {}
  void start(std::function<void(uint64_t)> onChange) override { *report_ = std::move(onChange); }

 private:
  std::function<void(uint64_t)>* report_;
};

// Runs the reachability object on a virtual main queue, so deliveries happen only when a test
// drains it. A test calls make() first, then host() for each report.
class ReachabilityTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = qkl::MainQueue::setCurrent(main_); }
  void TearDown() override {
    // Destroyed while the virtual queue is still the current one, so its teardown does not meet
    // the restored queue.
    reachability_.reset();
    qkl::MainQueue::setCurrent(previous_);
  }
  void make() {
    // Construction also starts the monitor, which fills report_. The radio is read through a
    // lambda, so a later change of radio_ is seen without building the object again.
    reachability_ = std::make_unique<QNNetworkReachability>(std::make_unique<ScriptedMonitor>(&report_),
                                                            [this] { return radio_; }, center_);
  }
  void host(uint64_t state) {
    // Needs make() before it: until the monitor has started, report_ is empty and calling it
    // throws. Draining afterwards lets the status settle before the caller reads it.
    report_(state);
    main_->runUntilIdle();
  }

  std::shared_ptr<qkl::VirtualMainQueue> main_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::MainQueue> previous_;
  qkl::NotificationCenter center_;
  std::function<void(uint64_t)> report_;
  std::optional<std::string> radio_;
  std::unique_ptr<QNNetworkReachability> reachability_;
};

TEST_F(ReachabilityTest, CellularKindFollowsTheRadioTechnology) {
  make();
  EXPECT_EQ(reachability_->status(), QNNetworkReachability::kStatusNone);
  // The host state is the same in each case and only the radio differs, so a repeated cellular
  // report has to read the radio anew. With no radio technology known the kind is plain cellular,
  // not none.
  struct Case {
    std::optional<std::string> radio;
    uint64_t status;
  } cases[] = {
      {std::nullopt, QNNetworkReachability::kStatusCellular},
      {kCTRadioAccessTechnologyEdge, QNNetworkReachability::kStatus2G},
      {kCTRadioAccessTechnologyGPRS, QNNetworkReachability::kStatus2G},
      {kCTRadioAccessTechnologyLTE, QNNetworkReachability::kStatus4G},
      {"CTRadioAccessTechnologyWCDMA", QNNetworkReachability::kStatus3G},
  };
  for (const auto& c : cases) {
    radio_ = c.radio;
    host(QNNetworkReachability::kReachableViaWWAN);
    EXPECT_EQ(reachability_->status(), c.status) << c.radio.value_or("none");
  }
}

TEST_F(ReachabilityTest, WiFiAndLossAreImmediateAndRadioChangesDoNotOverrideWiFi) {
  make();
  radio_ = kCTRadioAccessTechnologyLTE;
  host(QNNetworkReachability::kReachableViaWiFi);
  EXPECT_EQ(reachability_->status(), QNNetworkReachability::kStatusWiFi);
  // LTE is set while Wi-Fi carries the traffic. The notification makes the radio worth reading
  // again, but the answer may not turn into 4G.
  center_.post(kCTRadioAccessTechnologyDidChangeNotification);
  main_->runUntilIdle();
  EXPECT_EQ(reachability_->status(), QNNetworkReachability::kStatusWiFi);

  host(QNNetworkReachability::kReachableViaWWAN);
  radio_ = kCTRadioAccessTechnologyEdge;
  // No new host report comes here: the notification alone has to move the status from the LTE kind
  // to 2G.
  center_.post(kCTRadioAccessTechnologyDidChangeNotification);
  main_->runUntilIdle();
  EXPECT_EQ(reachability_->status(), QNNetworkReachability::kStatus2G);

  host(QNNetworkReachability::kNotReachable);
  EXPECT_EQ(reachability_->status(), QNNetworkReachability::kStatusNone);
  // Once the network is lost a radio change reports no cellular kind.
  radio_ = kCTRadioAccessTechnologyLTE;
  center_.post(kCTRadioAccessTechnologyDidChangeNotification);
  main_->runUntilIdle();
  EXPECT_EQ(reachability_->status(), QNNetworkReachability::kStatusNone);
}

}  // namespace

namespace {

// The transport's monitor over the platform's network status: the state at start, then every
// change the status announces, with the same cellular rule as the account library's monitor.
TEST(NetworkStatusReachabilityTest, FollowsTheNetworkStatus) {
  auto main = std::make_shared<qkl::VirtualMainQueue>();
  auto previous = qkl::MainQueue::setCurrent(main);
  auto network = std::make_shared<qkl::FakeNetworkStatus>();
  // Set before the monitor exists, so the first status below comes from the state found at the
  // start and not from an announced change. A LAN counts as the Wi-Fi kind.
  network->setLan();
  qkl::NotificationCenter center;
  {
    // The inner block ends the object's life before the previous main queue is put back.
    QNNetworkReachability reachability(QNNetworkReachability::monitorOf(network),
                                       [] { return std::optional<std::string>(); }, center);
    EXPECT_EQ(reachability.status(), QNNetworkReachability::kStatusWiFi);
    struct Case {
      qkl::NetworkStatus::Snapshot snapshot;
      uint64_t host;
      uint64_t status;
    };
    // The interface name decides the kind: wwan0 and ppp0 are cellular, wlan0 is Wi-Fi. An online
    // flag without a default route interface still means not reachable. The radio lambda answers
    // none, so the cellular rows expect the plain cellular kind.
    const Case cases[] = {
        {{true, "wwan0"}, QNNetworkReachability::kReachableViaWWAN, QNNetworkReachability::kStatusCellular},
        {{true, "ppp0"}, QNNetworkReachability::kReachableViaWWAN, QNNetworkReachability::kStatusCellular},
        {{true, ""}, QNNetworkReachability::kNotReachable, QNNetworkReachability::kStatusNone},  // no default route
        {{false, ""}, QNNetworkReachability::kNotReachable, QNNetworkReachability::kStatusNone},
        {{true, "wlan0"}, QNNetworkReachability::kReachableViaWiFi, QNNetworkReachability::kStatusWiFi},
    };
    for (const Case& c : cases) {
      network->set(c.snapshot);
      // Drains the queue before reading, so a change delivered through it has arrived.
      main->runUntilIdle();
      EXPECT_EQ(reachability.scNetworkStatus(), c.host) << c.snapshot.defaultRouteInterface;
      EXPECT_EQ(reachability.status(), c.status) << c.snapshot.defaultRouteInterface;
    }
  }
  qkl::MainQueue::setCurrent(previous);
}

// A monitor started late: it watches nothing until asked, and the first read of the status starts
// it and answers the network's state, never "no network" for want of a report.
TEST(NetworkStatusReachabilityTest, ALateMonitorStartsAtTheFirstRead) {
  auto main = std::make_shared<qkl::VirtualMainQueue>();
  auto previous = qkl::MainQueue::setCurrent(main);
  qkl::NotificationCenter center;
  // Both ways of starting must end alike: in the first pass the read of scNetworkStatus() starts
  // the monitor, in the second an explicit start() does.
  for (const bool readFirst : {true, false}) {
    auto network = std::make_shared<qkl::FakeNetworkStatus>();
    network->setLan();
    QNNetworkReachability reachability(QNNetworkReachability::monitorOf(network),
                                       [] { return std::optional<std::string>(); }, center, /*startNow=*/false);
    int backs = 0;
    // Registered before the monitor starts, so a false "back" raised by the initial state would be
    // counted.
    qkl::Disposable observer = reachability.observeNetworkBack([&backs] { ++backs; });
    network->set({true, "wwan0"});  // unheard: nothing watches yet
    network->setLan();
    if (!readFirst) reachability.start();
    EXPECT_EQ(reachability.scNetworkStatus(), QNNetworkReachability::kReachableViaWiFi) << readFirst;
    EXPECT_EQ(reachability.status(), QNNetworkReachability::kStatusWiFi) << readFirst;
    reachability.start();  // once only
    main->runUntilIdle();
    EXPECT_EQ(backs, 0) << "the state found at the start is no return of the network";
    // A real loss followed by a LAN is one return, which takes the count from 0 to 1; the state
    // found at the start added nothing.
    network->set({false, ""});
    main->runUntilIdle();
    EXPECT_EQ(reachability.status(), QNNetworkReachability::kStatusNone) << readFirst;
    network->setLan();
    main->runUntilIdle();
    EXPECT_EQ(backs, 1) << readFirst;
    // The callback refers to backs, which is destroyed before reachability at the end of the pass,
    // so it is detached here.
    observer.dispose();
  }
  qkl::MainQueue::setCurrent(previous);
}

// Counts changes from not reachable to reachable. With this monitor nothing is known at the start,
// so the first Wi-Fi report already counts: Wi-Fi 1, cellular 1, lost 1, cellular 2.
TEST_F(ReachabilityTest, NetworkBackIsHeardOnlyWhenReachabilityReturns) {
  make();
  int backs = 0;
  qkl::Disposable observer = reachability_->observeNetworkBack([&backs] { ++backs; });
  host(QNNetworkReachability::kReachableViaWiFi);
  EXPECT_EQ(backs, 1);
  host(QNNetworkReachability::kReachableViaWWAN);  // another way out is not a return
  EXPECT_EQ(backs, 1);
  host(QNNetworkReachability::kNotReachable);
  EXPECT_EQ(backs, 1);
  host(QNNetworkReachability::kReachableViaWWAN);
  EXPECT_EQ(backs, 2);
  host(QNNetworkReachability::kNotReachable);
  // Disposed while the network is lost, so the Wi-Fi report that follows would have raised the
  // count to 3.
  observer.dispose();
  host(QNNetworkReachability::kReachableViaWiFi);
  EXPECT_EQ(backs, 2);
}

}  // namespace
