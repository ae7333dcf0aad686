// The server ping screen offscreen, over a scripted socket: the stop button before any run, a
// run on the ping thread, a restart while the earlier run still waits, and the mail button.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <atomic>
#include <thread>

#include "platform/FakePingSocket.h"
#include "shell/screens/PingController.h"
#include "ui/QtMainQueue.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

class PingControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = MainQueue::setCurrent(queue_);
    PingController::Config config;
    config.socket = socket_;
    config.host = "127.0.0.1";
    config.appName = "QKL";
    config.mailRecipient = "ping@example.invalid";
    // A run paces itself 20 ms apart rather than a second.
    config.sleep = [](std::chrono::milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(20)); };
    config.mailComposer = [this](const std::string& subject, const std::string& recipient, const std::string& body) {
      mails_.push_back(subject + "|" + recipient + "|" + body);
      return true;
    };
    screen_ = std::make_shared<PingController>(config);
    screen_->view()->resize(375, 603);
    test::settle();
  }
  void TearDown() override {
    screen_.reset();
    test::settle();
    MainQueue::setCurrent(previous_);
  }

  bool waitFor(const std::function<bool()>& condition) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 10000) {
      test::settle();
      if (condition()) return true;
      QTest::qWait(10);
    }
    return false;
  }

  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> queue_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakePingSocket> socket_ = std::make_shared<FakePingSocket>();
  std::vector<std::string> mails_;
  std::shared_ptr<PingController> screen_;
};

TEST_F(PingControllerTest, StopBeforeAnyRunLogsEmptyStatisticsAndTurnsIntoTheMailButton) {
  ASSERT_TRUE(screen_->stopButton());
  EXPECT_EQ(screen_->stopButton()->title, "停止");
  screen_->stopButton()->action();
  EXPECT_EQ(screen_->stopButton()->title, "发邮件");
  EXPECT_NE(screen_->logText().find("0 packets transmitted, 0 received, 0.0% packet loss"), std::string::npos)
      << screen_->logText();

  screen_->stopButton()->action();
  ASSERT_EQ(mails_.size(), 1u);
  EXPECT_EQ(mails_[0].substr(0, mails_[0].find('|')), "QKLPing结果");
}

TEST_F(PingControllerTest, ARunLogsFromItsThreadUntilStopped) {
  // The ping thread may outlive the test by a round: the script reaches the socket it runs on.
  socket_->setOnEmpty([socket = socket_.get()] {
    const auto sent = socket->sent();
    Bytes reply(20, 0);
    reply[0] = 0x45;
    reply[8] = 64;
    reply.insert(reply.end(), sent.back().begin(), sent.back().end());
    reply[20] = 0;
    socket->script({PingSocket::Status::kOk, {}, reply});
  });
  screen_->startButton()->action();
  EXPECT_FALSE(screen_->startButton()->enabled);
  ASSERT_TRUE(waitFor([&] { return screen_->pinger().received() >= 2; }));
  screen_->stopButton()->action();
  EXPECT_TRUE(screen_->startButton()->enabled);
  EXPECT_EQ(screen_->stopButton()->title, "发邮件");
  ASSERT_TRUE(waitFor([&] { return screen_->logText().find("rtt min/avg/max/mdev") != std::string::npos; }));
  EXPECT_EQ(screen_->logText().rfind("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n", 0), 0u);
  EXPECT_NE(screen_->logText().find("64 byte from 127.0.0.1: icmp_req=1, ttl=64"), std::string::npos);
}

TEST_F(PingControllerTest, ARestartLetsTheEarlierRunFinishBeforeReadingTheSocket) {
  // The first run's receive waits for a reply until the test lets it go, as a real socket waits up
  // to its timeout. A receive that starts while another is under way has two threads on one socket.
  // The state is shared: a ping thread may outlive the test by a round.
  struct Probe {
    std::atomic<int> receiving{0};
    std::atomic<int> calls{0};
    std::atomic<bool> overlapped{false};
    std::atomic<bool> firstWaiting{false};
    std::atomic<bool> release{false};
  };
  auto probe = std::make_shared<Probe>();
  socket_->setOnEmpty([probe, socket = socket_.get()] {
    if (++probe->receiving > 1) probe->overlapped = true;
    if (++probe->calls == 1) {
      probe->firstWaiting = true;
      QElapsedTimer waited;
      waited.start();
      while (!probe->release && waited.elapsed() < 5000) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    } else {
      const Bytes request = socket->sent().back();
      Bytes reply(20, 0);
      reply[0] = 0x45;
      reply[8] = 64;
      reply.insert(reply.end(), request.begin(), request.end());
      reply[20] = 0;
      socket->script({PingSocket::Status::kOk, {}, reply});
    }
    --probe->receiving;
  });
  screen_->startButton()->action();
  ASSERT_TRUE(waitFor([&] { return probe->firstWaiting.load(); }));
  screen_->stopButton()->action();
  ASSERT_TRUE(screen_->startButton()->enabled);
  screen_->startButton()->action();
  // Time enough for a second thread to reach the socket if nothing holds it back.
  QTest::qWait(300);
  EXPECT_EQ(probe->calls.load(), 1) << "the new run read the socket while the earlier one still waited";
  probe->release = true;
  ASSERT_TRUE(waitFor([&] { return screen_->pinger().received() >= 1; }));
  screen_->stopButton()->action();
  EXPECT_FALSE(probe->overlapped.load());
}

}  // namespace
}  // namespace qkl
