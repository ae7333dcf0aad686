#ifndef QKL_SHELL_QKLPINGER_H_
#define QKL_SHELL_QKLPINGER_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Clock.h"
#include "platform/PingSocket.h"

// The pinger behind the server ping screen: ICMP echo requests to the service's server, one line
// of log per reply and the statistics of the run. Every time it reads (the screen's start, a
// request's send time, a reply's arrival) comes from one clock, and a run with nothing sent
// reports 0% loss rather than dividing by zero.
//
// Thread rule: load(), beginRun() and statisticsText() on the main thread; startPing() and ping() on
// the ping thread; requestStop() from any thread. The counters and round-trip times are guarded by a mutex.
class QKLPinger {
 public:
  using Log = std::function<void(const std::string& text)>;
  using Now = std::function<qkl::Clock::TimePoint()>;
  using Sleep = std::function<void(std::chrono::milliseconds)>;

  static constexpr size_t kPacketSize = 64;
  static constexpr int kReceiveBuffer = 51200;
  static constexpr std::chrono::seconds kTimeout{5};

  // `identifier`: the low 16 bits of the process id. None of `now`/`sleep`: the system clock and
  // a real sleep.
  QKLPinger(std::shared_ptr<qkl::PingSocket> socket, uint16_t identifier, Log log, Now now = nullptr,
            Sleep sleep = nullptr);

  // Records the start time, opens the socket and resolves `host`; false when the lookup failed
  // (logged).
  bool load(const std::string& host);
  // Clears the stop flag and the run's counters, then pings every second until requestStop() or
  // until a newer run starts (an earlier run's thread then ends without touching the counters).
  void startPing() { ping(beginRun()); }
  // startPing() in two steps, for a caller that must let an earlier run's thread finish before
  // the next one reads the socket: beginRun() makes a new run current (the earlier one stops at
  // its next check; a stop requested after it holds for the new run), ping() then runs it.
  uint64_t beginRun();
  void ping(uint64_t run);
  void requestStop() { stop_ = true; }
  bool stopRequested() const { return stop_; }
  // The statistics of the run so far, as logged when a run stops.
  std::string statisticsText() const;

  const std::string& hostName() const { return target_.hostName; }
  const std::string& address() const { return target_.address; }
  unsigned transmitted() const;
  unsigned received() const;

  // A 64-byte echo request with its checksum.
  static qkl::Bytes echoRequest(uint16_t identifier, uint16_t sequence, qkl::Clock::TimePoint sent);
  // The Internet checksum (RFC 1071).
  static uint16_t checksum(qkl::ByteView bytes);

 private:
  bool current(uint64_t run) const { return !stop_ && run == run_; }
  void sendOne(uint64_t run);
  void waitForReply(uint64_t run);

  const std::shared_ptr<qkl::PingSocket> socket_;
  const uint16_t identifier_;
  const Log log_;
  const Now now_;
  const Sleep sleep_;

  qkl::PingSocket::Target target_;
  qkl::Clock::TimePoint startTime_{};
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> run_{0};
  std::atomic<uint16_t> sequence_{1};

  mutable std::mutex mutex_;
  unsigned transmitted_ = 0;          // guarded by mutex_
  unsigned received_ = 0;             // guarded by mutex_
  std::vector<double> roundTrips_;    // guarded by mutex_: milliseconds
};

#endif  // QKL_SHELL_QKLPINGER_H_
