// The pinger over a scripted socket: replies of other processes are skipped, round trips and the
// statistics read one clock, and statistics of a run that sent nothing divide by nothing.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/FakePingSocket.h"
#include "shell/QKLPinger.h"

namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr uint16_t kId = 0x4242;

class PingerTest : public ::testing::Test {
 protected:
  // The reply a server gives to `request`, as an IPv4 datagram with TTL 57.
  static qkl::Bytes replyTo(const qkl::Bytes& request, uint16_t identifier = kId) {
    qkl::Bytes datagram(20, 0);
    datagram[0] = 0x45;
    datagram[8] = 57;
    datagram.insert(datagram.end(), request.begin(), request.end());
    datagram[20] = 0;  // echo reply
    std::memcpy(datagram.data() + 24, &identifier, 2);
    return datagram;
  }

  std::string logged() const {
    std::string all;
    for (const auto& line : lines_) all += line;
    return all;
  }

  std::shared_ptr<qkl::FakePingSocket> socket_ = std::make_shared<qkl::FakePingSocket>();
  std::vector<std::string> lines_;
  qkl::Clock::TimePoint now_ = qkl::Clock::TimePoint(std::chrono::seconds(1700000000));
  QKLPinger pinger_{socket_, kId, [this](const std::string& text) { lines_.push_back(text); }, [this] { return now_; },
                    [this](std::chrono::milliseconds duration) { now_ += duration; }};
};

TEST_F(PingerTest, StatisticsOfARunThatSentNothing) {
  ASSERT_TRUE(pinger_.load("server.example"));
  now_ += std::chrono::milliseconds(1500);
  const std::string text = pinger_.statisticsText();
  EXPECT_THAT(text, HasSubstr("0 packets transmitted, 0 received, 0.0% packet loss, time 1500ms"));
  EXPECT_THAT(text, Not(HasSubstr("rtt")));
}

TEST_F(PingerTest, ARunSkipsOtherProcessesRepliesAndTimesWithOneClock) {
  ASSERT_TRUE(pinger_.load("127.0.0.1"));
  // Round 1 gets another process's reply and then ours, 12.5 ms after the send; round 2 hears
  // nothing and stops the run.
  bool scripted = false;
  auto script = [&] {
    const auto sent = socket_->sent();
    if (scripted || sent.empty()) return;
    scripted = true;
    socket_->script({qkl::PingSocket::Status::kOk, {}, replyTo(sent.back(), kId + 1)});
    socket_->script({qkl::PingSocket::Status::kOk, {}, replyTo(sent.back())});
  };
  socket_->setOnEmpty([&] {
    if (!scripted) {
      script();
      now_ += std::chrono::microseconds(12500);
      return;
    }
    pinger_.requestStop();
  });
  pinger_.startPing();
  EXPECT_EQ(pinger_.transmitted(), 2u);
  EXPECT_EQ(pinger_.received(), 1u);
  EXPECT_THAT(logged(), HasSubstr("PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data.\n"));
  EXPECT_THAT(logged(), HasSubstr("64 byte from 127.0.0.1: icmp_req=1, ttl=57, time=12.5 ms\n"));
  const std::string text = pinger_.statisticsText();
  EXPECT_THAT(text, HasSubstr("2 packets transmitted, 1 received, 50.0% packet loss"));
  EXPECT_THAT(text, HasSubstr("rtt min/avg/max/mdev = "));

  // A second run starts its sequence numbers and its round trips afresh.
  scripted = true;
  socket_->setOnEmpty([this] { pinger_.requestStop(); });
  pinger_.startPing();
  EXPECT_EQ(pinger_.transmitted(), 1u);
  EXPECT_EQ(pinger_.received(), 0u);
  uint16_t sequence = 0;
  std::memcpy(&sequence, socket_->sent().back().data() + 6, 2);
  EXPECT_EQ(sequence, 1);
  EXPECT_THAT(pinger_.statisticsText(), Not(HasSubstr("rtt")));
}

TEST_F(PingerTest, EchoRequestsCarryAValidChecksum) {
  const qkl::Bytes packet = QKLPinger::echoRequest(kId, 7, now_);
  ASSERT_EQ(packet.size(), 64u);
  EXPECT_EQ(packet[0], 8);
  EXPECT_EQ(QKLPinger::checksum(packet), 0) << "a packet with its checksum sums to zero";
}

TEST_F(PingerTest, AFailedLookupIsLogged) {
  socket_->failResolve("Name or service not known");
  EXPECT_FALSE(pinger_.load("nowhere.invalid"));
  EXPECT_EQ(logged(), "用域名或主机名获取IP地址失败: Name or service not known\n");
}

}  // namespace
