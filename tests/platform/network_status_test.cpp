// The Linux network status's watches: what they hold is given back however they are stopped.
#include "platform/LinuxNetworkStatus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace {

size_t openDescriptors() {
  size_t count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

// Waits up to five seconds for `done`.
template <class Predicate>
bool eventually(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// A status whose announcements come through a socket pair the test writes to.
class NetworkStatusWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int pair[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0, pair), 0);
    watched_ = pair[0];
    announcer_ = pair[1];
    status_ = std::make_shared<qkl::LinuxNetworkStatus>([this] { return std::exchange(watched_, -1); });
  }
  void TearDown() override {
    if (watched_ >= 0) ::close(watched_);
    ::close(announcer_);
  }

  void announce() { ASSERT_EQ(::send(announcer_, "x", 1, MSG_NOSIGNAL), 1) << std::strerror(errno); }

  int watched_ = -1;
  int announcer_ = -1;
  std::shared_ptr<qkl::LinuxNetworkStatus> status_;
};

TEST_F(NetworkStatusWatchTest, AWatchStoppedFromItsOwnCallbackClosesWhatItHeld) {
  const size_t before = openDescriptors();  // the pair included
  std::mutex mutex;
  std::optional<qkl::Disposable> watch;
  std::atomic<int> calls{0};
  {
    std::lock_guard lock(mutex);
    watch = status_->watch([&] {
      ++calls;
      std::lock_guard lock(mutex);
      watch->dispose();
    });
    ASSERT_TRUE(watch);
  }
  EXPECT_EQ(openDescriptors(), before + 1);  // its wake-up event
  announce();
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  // The watched end of the pair and the wake-up event are closed once the thread has ended.
  EXPECT_TRUE(eventually([&] { return openDescriptors() == before - 1; })) << openDescriptors() << " open";
  EXPECT_EQ(calls, 1);
}

TEST_F(NetworkStatusWatchTest, AWatchStoppedFromOutsideClosesWhatItHeldAtOnce) {
  const size_t before = openDescriptors();
  std::atomic<int> calls{0};
  auto watch = status_->watch([&] { ++calls; });
  ASSERT_TRUE(watch);
  announce();
  ASSERT_TRUE(eventually([&] { return calls == 1; }));
  watch->dispose();
  EXPECT_EQ(openDescriptors(), before - 1);
  EXPECT_EQ(::send(announcer_, "x", 1, MSG_NOSIGNAL), -1) << "nobody reads announcements any more";
  EXPECT_EQ(calls, 1);
}

}  // namespace
