// The server ping screen offscreen, over a scripted socket: the stop button before any run, a
// run on the ping thread, and the mail button.

#include <gtest/gtest.h>

#include <QElapsedTimer>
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

}  // namespace
}  // namespace qkl
