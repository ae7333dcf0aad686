/*
 * Sends ICMP echo requests one at a time, waits for an answer to each and sums up the run as text.
 * load() has to fill target_ before ping() uses it. beginRun() hands out a run number, and ping()
 * loops over sendOne() and waitForReply() while that number is current and no stop was requested.
 * Counters change only under mutex_ and only for the current run, so a thread left from an earlier
 * run cannot spoil them.
 */
#include "shell/QKLPinger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <thread>

namespace {

template <class... Args>
std::string format(const char* pattern, Args... args) {
  // The first call only measures. The second writes the text plus a terminator, for which
  // std::string keeps room. The arguments must match the pattern's types.
  const int size = std::snprintf(nullptr, 0, pattern, args...);
  std::string text(static_cast<size_t>(std::max(size, 0)), '\0');
  std::snprintf(text.data(), text.size() + 1, pattern, args...);
  return text;
}

int64_t microsecondsOf(qkl::Clock::TimePoint time) {
  return std::chrono::duration_cast<std::chrono::microseconds>(time.time_since_epoch()).count();
}

}  // namespace

QKLPinger::QKLPinger(std::shared_ptr<qkl::PingSocket> socket, uint16_t identifier, Log log, Now now, Sleep sleep)
    : socket_(std::move(socket)),
      identifier_(identifier),
      log_(std::move(log)),
      now_(now ? std::move(now) : Now([] { return qkl::Clock::current().now(); })),
      sleep_(sleep ? std::move(sleep) : Sleep([](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); })) {}

bool QKLPinger::load(const std::string& host) {
  // The elapsed time in the statistics counts from here, not from beginRun().
  startTime_ = now_();
  // A failed open is only logged; the result of load() depends on the lookup alone.
  if (auto error = socket_->open()) log_(format("Creating socket error: %s\n", error->c_str()));
  auto target = socket_->resolve(host);
  if (auto* error = std::get_if<std::string>(&target)) {
    log_(format("用域名或主机名获取IP地址失败: %s\n", error->c_str()));
    return false;
  }
  target_ = std::get<qkl::PingSocket::Target>(target);
  return true;
}

unsigned QKLPinger::transmitted() const {
  std::lock_guard lock(mutex_);
  return transmitted_;
}

unsigned QKLPinger::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

uint16_t QKLPinger::checksum(qkl::ByteView bytes) {
  // The wide sum collects carries, which are folded back until none is left: 0x2fffe becomes
  // 0x10000, then 1, and the result is 0xfffe.
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint16_t word;
    std::memcpy(&word, bytes.data() + i, 2);
    sum += word;
  }
  if (bytes.size() % 2 != 0) sum += bytes.back();
  while (sum >> 16) sum = (sum & 0xffff) + (sum >> 16);
  return static_cast<uint16_t>(~sum);
}

qkl::Bytes QKLPinger::echoRequest(uint16_t identifier, uint16_t sequence, qkl::Clock::TimePoint sent) {
  qkl::Bytes packet(kPacketSize, 0);
  packet[0] = 8;
  // Identifier and sequence stay in host byte order. The replier returns them unchanged, and
  // waitForReply() reads them back the same way.
  std::memcpy(packet.data() + 4, &identifier, 2);
  std::memcpy(packet.data() + 6, &sequence, 2);
  const int64_t micros = microsecondsOf(sent);
  const int64_t seconds = micros / 1000000;
  const int32_t microseconds = static_cast<int32_t>(micros % 1000000);
  // The send time travels in the payload and comes back with the reply, so no table of pending
  // requests is needed.
  std::memcpy(packet.data() + 8, &seconds, 8);
  std::memcpy(packet.data() + 16, &microseconds, 4);
  // The checksum has to be taken while its own field is still zero, and written afterwards.
  const uint16_t sum = checksum(packet);
  std::memcpy(packet.data() + 2, &sum, 2);
  return packet;
}

uint64_t QKLPinger::beginRun() {
  // The number rises before the stop flag falls. In the other order a stopped earlier run could
  // find itself current again. It also rises before the counters are cleared, so a late count by
  // that run is either wiped or refused.
  const uint64_t run = ++run_;
  stop_ = false;
  sequence_ = 1;
  std::lock_guard lock(mutex_);
  transmitted_ = 0;
  received_ = 0;
  roundTrips_.clear();
  return run;
}

void QKLPinger::ping(uint64_t run) {
  if (!current(run)) return;
  log_(format("PING %s (%s) %ld(%ld) bytes of data.\n", target_.hostName.c_str(), target_.address.c_str(), 56L, 84L));
  socket_->configure(kReceiveBuffer, kTimeout);
  while (current(run)) {
    sendOne(run);
    waitForReply(run);
    // Waiting for a reply can take seconds, so a stop during it should not cost another second of
    // sleep.
    if (!current(run)) break;
    sleep_(std::chrono::seconds(1));
  }
}

void QKLPinger::sendOne(uint64_t run) {
  // The sequence advances even when sending fails, and wraps to 0 after 65535.
  const qkl::Bytes packet = echoRequest(identifier_, sequence_++, now_());
  const qkl::PingSocket::Result result = socket_->sendTo(target_.address, packet);
  if (result.status == qkl::PingSocket::Status::kOk) {
    std::lock_guard lock(mutex_);
    if (run == run_) ++transmitted_;
  } else if (result.status == qkl::PingSocket::Status::kTimedOut) {
    log_("Send timed out.\n");
  } else {
    log_(format("sendto error: %s\n", result.error.c_str()));
  }
}

// Only datagrams that are not ours keep the loop going; a timeout, an error or a short packet ends
// the wait. The sequence is logged but not compared, so a late reply to an earlier request also
// counts.
void QKLPinger::waitForReply(uint64_t run) {
  while (true) {
    const qkl::PingSocket::Result result = socket_->receive(1500);
    if (result.status == qkl::PingSocket::Status::kTimedOut) {
      log_("Receive timed out.\n");
      return;
    }
    if (result.status == qkl::PingSocket::Status::kError) {
      log_(format("recvfrom error: %s\n", result.error.c_str()));
      return;
    }
    const qkl::Bytes& datagram = result.datagram;
    // The low four bits give the IPv4 header length in 4-byte words: 0x45 means 20 bytes, so at
    // least 28 are needed. This check keeps the reads up to ICMP byte 7 in bounds.
    const size_t headerLength = datagram.empty() ? 0 : static_cast<size_t>(datagram[0] & 0x0f) * 4;
    if (datagram.size() < headerLength + 8) {
      log_("ICMP packets too short.\n");
      return;
    }
    const uint8_t* icmp = datagram.data() + headerLength;
    const size_t icmpLength = datagram.size() - headerLength;
    uint16_t identifier;
    uint16_t sequence;
    std::memcpy(&identifier, icmp + 4, 2);
    std::memcpy(&sequence, icmp + 6, 2);
    // The socket may deliver other ICMP traffic; type 0 is an echo reply.
    if (icmp[0] != 0 || identifier != identifier_) continue;
    double roundTrip = 0;
    // The time fields end at byte 20. A shorter reply still counts, with a round trip of 0.
    if (icmpLength >= 20) {
      int64_t seconds;
      int32_t microseconds;
      std::memcpy(&seconds, icmp + 8, 8);
      std::memcpy(&microseconds, icmp + 16, 4);
      roundTrip = static_cast<double>(microsecondsOf(now_()) - (seconds * 1000000 + microseconds)) / 1000.0;
    }
    {
      std::lock_guard lock(mutex_);
      // Compared under the lock, so that beginRun() cannot clear the counters between the test and
      // the update.
      if (run != run_) return;
      ++received_;
      roundTrips_.push_back(roundTrip);
    }
    const int ttl = datagram.size() > 8 ? datagram[8] : 0;
    log_(format("%ld byte from %s: icmp_req=%u, ttl=%d, time=%.1lf ms\n", static_cast<long>(icmpLength),
                target_.address.c_str(), static_cast<unsigned>(sequence), ttl, roundTrip));
    return;
  }
}

std::string QKLPinger::statisticsText() const {
  const long elapsed = static_cast<long>((microsecondsOf(now_()) - microsecondsOf(startTime_)) / 1000);
  std::vector<double> times;
  unsigned transmitted = 0;
  unsigned received = 0;
  {
    std::lock_guard lock(mutex_);
    // Copied under the lock so that sorting and formatting do not hold up the ping thread.
    times = roundTrips_;
    transmitted = transmitted_;
    received = received_;
  }
  // Nothing sent is no loss: the share is taken only of packets that went out.
  const double loss = transmitted == 0 ? 0.0 : (1.0 - static_cast<double>(received) / transmitted) * 100.0;
  std::string text = format("\n--- %s ping statistics ---\n%u packets transmitted, %u received, %.1lf%% packet loss, time %ldms\n",
                            target_.hostName.c_str(), transmitted, received, loss, elapsed);
  if (!times.empty()) {
    // Sorting puts the minimum in front and the maximum at the back.
    std::sort(times.begin(), times.end());
    const double average = std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
    double squares = 0;
    for (double t : times) squares += (t - average) * (t - average);
    // Divides by the full count: 10, 20 and 30 ms have average 20 and squares 200, giving about
    // 8.165.
    const double deviation = std::sqrt(squares / static_cast<double>(times.size()));
    text += format("rtt min/avg/max/mdev = %.3lf/%.3lf/%.3lf/%.3lf ms\n", times.front(), average, times.back(), deviation);
  }
  return text;
}
