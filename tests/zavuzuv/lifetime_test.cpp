#include <gtest/gtest.h>

#include <pthread.h>

#include <atomic>
#include <fstream>
#include <future>
#include <thread>
#include <vector>

#include "ZAVuzuvFixture.h"

namespace {

using json = nlohmann::json;

// Threads of this process that belong to an account library's queues.
int libraryThreads() {
  int count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("zavuzuv.", 0) == 0) ++count;
  }
  return count;
}

bool onCallbackQueue() {
  char name[16] = {};
  pthread_getname_np(pthread_self(), name, sizeof(name));
  return std::string(name) == "zavuzuv.callbac";
}

// A library on its own callback and record queues, as the client runs it, over the scripted HTTP
// client that keeps a request open until a reply is scripted.
class ZAVuzuvLifetimeTest : public ZAVuzuvTest {
 protected:
  std::shared_ptr<ZAVuzuv> makeOnOwnQueues(std::function<std::chrono::steady_clock::time_point()> now = nullptr) {
    ZAVuzuv::Config config;
    config.accountBaseUrl = "https://account.test/Login/";
    config.recordsFile = recordsFile();
    ZAVuzuv::Environment environment;
    environment.http = http_;
    environment.keychain = std::make_shared<QNKeychain>(keychain_);
    environment.loadTimeSpan = [] { return std::optional<double>(); };
    environment.storeTimeSpan = [](double) {};
    environment.monotonicNow = now ? std::move(now) : [] { return std::chrono::steady_clock::time_point(); };
    environment.hardwareModel = "x86_64";
    environment.systemVersion = "6.1.0";
    auto sdk = ZAVuzuv::create(config, environment);
    sdk->initApp("app-1", kAppKey);
    return sdk;
  }

  std::filesystem::path recordsFile() const { return dir_ / "own" / "ZAVuzuv_Records.dat"; }
};

TEST_F(ZAVuzuvLifetimeTest, ReleasingTheLibraryEndsItsRequestsQueuesAndCallbacksAtOnce) {
  const int before = libraryThreads();
  auto sdk = makeOnOwnQueues();
  // Its queues start their threads with their first tasks: setting up has started at least one.
  EXPECT_GE(libraryThreads(), before + 1);
  sdk->setCurrentAccountId(10001);
  QNKeychain(keychain_).storeToKeychainWithKey({{"refreshToken", "rt"}, {"refreshTokenExpire", 1e10}},
                                               sdk->keychainKeyWithAccountId(10001));

  std::atomic<int> callbacks{0};
  std::atomic<int> lost{0};
  auto ok = [&callbacks] { ++callbacks; };
  auto fail = [&callbacks, &lost](const qkl::Error& error) {
    ++callbacks;
    if (error == qkl::lostError()) ++lost;
  };
  // Every kind of request stays open: the sign-in, a renewal, a plain operation and a sign-out.
  uint64_t login = sdk->loginWithAccountName("teacher_wang", "demo123", std::nullopt, std::nullopt,
                                             [&callbacks](const LoginResp&) { ++callbacks; }, fail);
  sdk->refreshTokenWithSuccessCallback(ok, fail);
  sdk->getSMSValidateCodeWithPhone("13900000001", ok, fail);
  sdk->logout();
  sdk->uploadRecords({"kept"});
  sdk->waitForRecordQueue();
  ASSERT_EQ(http_->pendingCount(), 4u);
  ASSERT_TRUE(std::filesystem::exists(recordsFile()));
  sdk->cancelDataTaskWithIdentifier(login);

  std::weak_ptr<ZAVuzuv> weak = sdk;
  sdk.reset();
  EXPECT_TRUE(weak.expired()) << "a running request kept the library";
  EXPECT_EQ(http_->pendingCount(), 0u);
  EXPECT_EQ(libraryThreads(), before);

  // Replies that come now reach nobody and the records file stays untouched; each request that
  // was still waiting fails once (the renewal and the operation as lost, the cancelled sign-in
  // with its cancellation), so that no caller waits for ever.
  std::filesystem::remove(recordsFile());
  for (int i = 0; i < 4; ++i) http_->enqueue(reply(0, json{{"accountId", 10001}}));
  run();
  EXPECT_EQ(callbacks.load(), 3);
  EXPECT_GE(lost.load(), 2);
  EXPECT_FALSE(std::filesystem::exists(recordsFile()));
}

TEST_F(ZAVuzuvLifetimeTest, ALibraryReleasedWhileItsReplyIsHandledEndsOnItsOwnQueueAndLeavesNothingRunning) {
  const int before = libraryThreads();
  std::promise<void> entered;
  std::promise<void> released;
  std::shared_future<void> releasedFuture = released.get_future().share();
  std::atomic<bool> waited{false};
  auto sdk = makeOnOwnQueues([&] {
    // The reply's handler reads the clock: hold it there until the owner has let go.
    if (onCallbackQueue() && !waited.exchange(true)) {
      entered.set_value();
      releasedFuture.wait();
    }
    return std::chrono::steady_clock::time_point();
  });
  bool delivered = false;
  std::vector<qkl::Error> failures;
  http_->enqueue(reply(0));
  sdk->getSMSValidateCodeWithPhone("13900000001", [&delivered] { delivered = true; },
                                   [&failures](const qkl::Error& error) { failures.push_back(error); });
  entered.get_future().wait();

  std::weak_ptr<ZAVuzuv> weak = sdk;
  sdk.reset();
  EXPECT_FALSE(weak.expired()) << "the handler holds the library while it runs";
  released.set_value();

  // The handler's reference was the last one: the library goes on the callback queue's thread,
  // which then ends without anyone joining it.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((!weak.expired() || libraryThreads() != before) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(libraryThreads(), before);
  run();
  EXPECT_FALSE(delivered) << "a success ran after the library was gone";
  EXPECT_EQ(failures, std::vector<qkl::Error>{qkl::lostError()}) << "the caller hears its answer was lost";
}

}  // namespace
