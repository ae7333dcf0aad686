// The enciphered post, the server address list and the body cipher, over a scripted HTTP client.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <future>

#include "foundation/SerialQueue.h"
#include "platform/Bundle.h"
#include "platform/FakeHttpClient.h"
#include "foundation/ErrorReason.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"
#include "transport/SessionTesting.h"

namespace {

// Drives the enciphered post from body to completion without a network. The fixture builds a
// QKLThriftURLSession over a fake HTTP client, a defaults file in a temporary directory and a list
// of two addresses; a post goes to the current address with its body enciphered, and its
// completion gets the deciphered reply or an error. A failure moves the address list on
// asynchronously, so tests wait for pending changes before they read the index or post again. The
// last two tests build QNServerAddressManager alone and check the index it keeps in the defaults.
constexpr const char* kPostKey = "A7D4E9B05C3368AF12B7D94E";

// What a completion was called with. Both members can be empty at once: a reply that does not
// decipher gives neither data nor an error, so a missing error alone does not mean there is data.
struct Delivered {
  std::optional<std::string> data;
  std::optional<qkl::Error> error;
};

class ThriftPostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_post_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    defaults_ = std::make_shared<qkl::UserDefaults>(dir_ / "defaults.json");
    addresses_ = std::make_shared<QNServerAddressManager>(std::vector<std::string>{"http://a:1", "http://b:2"}, *defaults_);
    // Comes last because the session it builds takes the defaults and the address list made above.
    useKey(kPostKey);
  }
  void TearDown() override {
    session_.reset();
    // Address changes are applied later and stored in the defaults, so they must be finished
    // before the directory holding that file is removed.
    addresses_->waitForPendingChanges();
    qkl::Bundle::resetMainBundle();
    std::filesystem::remove_all(dir_);
  }

  // A new post session whose configured body key is `key`.
  void useKey(std::optional<std::string> key) {
    nlohmann::json config = nlohmann::json::object();
    if (key) config["MessageBodyKey"] = *key;
    // The bundle has to be in place before shared3DESKey() is called below, as that is how the
    // configured key, or its absence, reaches the session.
    qkl::Bundle::setMainBundle(qkl::Bundle(nlohmann::json{{"AppConfig", config}}));
    QKLThriftURLSession::Environment environment;
    // Every session built here shares the one fake client, so replies queued and requests recorded
    // carry over when a test calls useKey() again.
    environment.httpClientFactory = [http = http_] { return http; };
    environment.userDefaults = defaults_;
    environment.addresses = addresses_;
    environment.bodyKey = QKLMessageCipher::shared3DESKey();
    session_ = std::make_unique<QKLThriftURLSession>(std::move(environment));
  }

  static qkl::HttpBytes encipher(const std::string& plain) {
    return *QKLMessageCipher::ECB3DESEncryptByKey(qkl::byteView(plain), QKLMessageCipher::keyFromText(kPostKey));
  }

  // Posts `body` with the next scripted reply and waits for the completion.
  Delivered post(const std::string& body, std::optional<qkl::FakeHttpClient::Reply> reply) {
    // Without a reply nothing is scripted, which suits tests where no request should reach the
    // client.
    if (reply) http_->enqueue(*reply);
    std::promise<Delivered> done;
    auto task = session_->dataTaskWithBody(body, 30, [&](std::optional<std::string> data, std::optional<qkl::Error> error) {
      done.set_value({std::move(data), std::move(error)});
    });
    task->resume();
    auto future = done.get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    return future.get();
  }

  std::filesystem::path dir_;
  std::shared_ptr<qkl::UserDefaults> defaults_;
  std::unique_ptr<QKLThriftURLSession> session_;
  std::shared_ptr<qkl::FakeHttpClient> http_ = std::make_shared<qkl::FakeHttpClient>();
  std::shared_ptr<QNServerAddressManager> addresses_;
};

TEST_F(ThriftPostTest, PostsTheCipherOfTheBodyToTheCurrentAddress) {
  struct Case {
    size_t plain;
    size_t posted;
  } cases[] = {{1, 8}, {7, 8}, {8, 16}, {15, 16}, {16, 24}};
  for (const auto& c : cases) {
    const std::string body(c.plain, 'q');
    post(body, qkl::FakeHttpClient::reply(200, encipher("ok")));
    const auto sent = http_->requests().back().request;
    EXPECT_EQ(sent.body.size(), c.posted) << c.plain;
    EXPECT_EQ(sent.url, "http://a:1");
    EXPECT_EQ(sent.timeout, std::chrono::milliseconds(30000));
    EXPECT_FALSE(sent.acceptCompressed) << "an enciphered reply never compresses";
    EXPECT_FALSE(sent.readsHeaders) << "the reply is read for its body alone";
    auto plain = QKLMessageCipher::ECB3DESDecryptByKey(sent.body, QKLMessageCipher::keyFromText(kPostKey));
    ASSERT_TRUE(plain);
    EXPECT_EQ(qkl::toString(*plain), body);
  }
}

TEST_F(ThriftPostTest, RepliesByStatusAndBody) {
  Delivered gateway = post("x", qkl::FakeHttpClient::reply(502));
  ASSERT_TRUE(gateway.error);
  EXPECT_EQ(gateway.error->code, 502);
  EXPECT_EQ(errorMessage(*gateway.error), "网关错误");

  // Lets any address change started by the 502 finish before the next post picks its address.
  addresses_->waitForPendingChanges();
  Delivered serverError = post("x", qkl::FakeHttpClient::reply(500, encipher("still a reply")));
  EXPECT_FALSE(serverError.error) << "only 502 is looked at";
  EXPECT_EQ(serverError.data, "still a reply");

  // The text is 19 bytes long, two blocks of 8 and 3 bytes over, so it cannot be a whole number of
  // cipher blocks.
  Delivered garbage = post("x", qkl::FakeHttpClient::reply(200, std::string("not a multiple of 8")));
  EXPECT_FALSE(garbage.error);
  EXPECT_FALSE(garbage.data) << "a body that does not decipher gives none";
}

TEST_F(ThriftPostTest, AFailedPostDropsTheAddressAndMovesTheListOn) {
  // A post that succeeds gives the session an address first; otherwise the empty address after the
  // failure would prove nothing.
  post("x", qkl::FakeHttpClient::reply(200, encipher("ok")));
  EXPECT_EQ(session_->serverAddress(), "http://a:1");
  Delivered failed = post("x", qkl::FakeHttpClient::failure(qkl::kURLErrorCannotConnectToHost));
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, qkl::kURLErrorCannotConnectToHost);
  EXPECT_FALSE(session_->serverAddress());
  // The move to the next address is queued, not done when the completion runs. Without this wait
  // the next post could still go to the first address.
  addresses_->waitForPendingChanges();
  post("x", qkl::FakeHttpClient::reply(200, encipher("ok")));
  EXPECT_EQ(http_->requests().back().request.url, "http://b:2");
}

TEST_F(ThriftPostTest, TheDevelopmentServerSwitchKeepsAddressAndCount) {
  // Set after SetUp() has built the session, so the session has to look at the switch when it is
  // used and not only when it is made.
  defaults_->setBool(true, "use_development_server");
  EXPECT_FALSE(session_->isUseProductionServer());
  post("x", qkl::FakeHttpClient::failure(qkl::kURLErrorTimedOut));
  addresses_->waitForPendingChanges();
  // The same kind of failure that elsewhere empties the address and moves the index from 0 to 1
  // changes neither here, and no fail count is written to the defaults.
  EXPECT_EQ(session_->serverAddress(), "http://a:1");
  EXPECT_EQ(addresses_->curIndex(), 0);
  EXPECT_FALSE(defaults_->hasKey(QNServerAddressManager::serverFailTimeKey()));
}

TEST_F(ThriftPostTest, WithoutAKeyNothingIsPosted) {
  useKey(std::nullopt);
  Delivered outcome = post("secret body", std::nullopt);
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, -5);
  EXPECT_TRUE(http_->requests().empty()) << "never an empty or clear body";
}

TEST_F(ThriftPostTest, CancellingBeforeTheStartCompletesWithTheCancellation) {
  std::promise<Delivered> done;
  auto task = session_->dataTaskWithBody("x", 30, [&](std::optional<std::string> data, std::optional<qkl::Error> error) {
    done.set_value({std::move(data), std::move(error)});
  });
  // The order is the point: the cancel arrives while nothing has been sent, and the resume() after
  // it must not send either. The completion still has to run, or the get() below would wait
  // forever, and it must run once, since a second set_value() throws.
  task->cancel();
  task->resume();
  auto outcome = done.get_future().get();
  ASSERT_TRUE(outcome.error);
  EXPECT_EQ(outcome.error->code, qkl::kURLErrorCancelled);
  EXPECT_TRUE(http_->requests().empty());
}

TEST_F(ThriftPostTest, AnAnsweredTaskLetsGoOfItsCompletionAndACancelThenDoesNothing) {
  http_->enqueue(qkl::FakeHttpClient::reply(200, encipher("ok")));
  // Its use count shows who still holds the completion: the test owns one reference and the
  // lambda's capture another, so the count is back at 1 only when the task has destroyed its
  // lambda, even though the task itself is still alive.
  auto kept = std::make_shared<int>(0);
  std::atomic<int> completions{0};
  auto task = session_->dataTaskWithBody("x", 30, [kept, &completions](std::optional<std::string>, std::optional<qkl::Error>) {
    ++completions;
  });
  task->resume();
  // The completion queue is serial: once this runs, the reply has been handled and let go of.
  auto flush = [] {
    std::promise<void> flushed;
    QKLThriftURLSession::callbackQueue().post([&] { flushed.set_value(); });
    return flushed.get_future().wait_for(std::chrono::seconds(5));
  };
  ASSERT_EQ(flush(), std::future_status::ready);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(kept.use_count(), 1) << "the task still holds what its completion captured";
  // The second flush gives a completion wrongly queued by this cancel the time to run before the
  // count is read again.
  task->cancel();
  ASSERT_EQ(flush(), std::future_status::ready);
  EXPECT_EQ(completions, 1);
}

TEST_F(ThriftPostTest, AClientWithAnIoThreadPostsFromThereAndACancelBeforeThenPostsNothing) {
  auto client = std::make_shared<qkl::test::IoQueueClient>(http_);
  // Built by hand because useKey() always hands the session the plain fake. The wrapper passes
  // posts on to http_, so replies are still queued and requests still recorded there, and the key
  // comes from the bundle SetUp() configured.
  QKLThriftURLSession::Environment environment;
  environment.httpClientFactory = [client] { return client; };
  environment.userDefaults = defaults_;
  environment.addresses = addresses_;
  environment.bodyKey = QKLMessageCipher::shared3DESKey();
  session_ = std::make_unique<QKLThriftURLSession>(std::move(environment));

  Delivered posted = post("body", qkl::FakeHttpClient::reply(200, encipher("ok")));
  EXPECT_EQ(posted.data, "ok");
  EXPECT_TRUE(client->sentOnIoQueue);
  ASSERT_EQ(http_->requests().size(), 1u);
  EXPECT_EQ(http_->requests().back().request.body, encipher("body"));

  // Cancelled after resume() but before the I/O queue got to the post: by the task, or with every
  // task of the session.
  const std::function<void(QKLThriftDataTask&)> cancels[] = {
      [](QKLThriftDataTask& task) { task.cancel(); },
      [this](QKLThriftDataTask&) { session_->cancellAllThriftTasks(); },
  };
  for (const auto& cancel : cancels) {
    std::promise<void> release;
    // Blocks the I/O queue until release is set. Whatever resume() queues has to wait behind this
    // job, so the cancel below is certain to come before the post and the test does not depend on
    // timing.
    client->io.post([gate = release.get_future().share()] { gate.wait(); });
    std::promise<Delivered> done;
    // What the caller's body maker and completion hold; a caller's subscription holds the task,
    // so a task that kept either after it ended would keep the caller in a cycle.
    auto kept = std::make_shared<int>(0);
    // Both lambdas capture kept, so the body maker and the completion each add a reference to the
    // test's own. The count can return to 1 only if the task drops both.
    auto task = session_->dataTaskWithBodyMaker(
        [kept]() -> std::optional<std::string> { return std::string("body"); }, 30,
        [&, kept](std::optional<std::string> data, std::optional<qkl::Error> error) {
          done.set_value({std::move(data), std::move(error)});
        });
    task->resume();
    cancel(*task);
    release.set_value();
    auto future = done.get_future();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(5)), std::future_status::ready) << "the task never ended";
    auto outcome = future.get();
    ASSERT_TRUE(outcome.error);
    EXPECT_EQ(outcome.error->code, qkl::kURLErrorCancelled);
    EXPECT_EQ(http_->requests().size(), 1u) << "nothing more was posted";
    EXPECT_FALSE(session_->serverAddress()) << "a cancelled post counts as a failed one";
    std::promise<void> flushed;
    // The completion may run before the I/O queue has finished with the cancelled job. Once this
    // later job has run, the earlier ones are done and the use count can be read.
    client->io.post([&] { flushed.set_value(); });
    ASSERT_EQ(flushed.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(kept.use_count(), 1) << "the ended task still holds its body maker or completion";
    // The cancelled post counted as a failure, so its address change is awaited before the next
    // round or the teardown.
    addresses_->waitForPendingChanges();
  }
}

TEST_F(ThriftPostTest, DevelopmentServerAddressFromTheDefaults) {
  struct Case {
    const char* customIp;
    int64_t customPort;
    const char* expected;
  } cases[] = {
      {"10.0.0.9", 0, "http://192.168.1.2:8080"},  // no custom port: the server values
      {"", 9000, "http://192.168.1.2:8080"},       // no custom address either
      {"10.0.0.9", 9000, "http://10.0.0.9:9000"},
  };
  defaults_->setString("192.168.1.2", "server_ip");
  defaults_->setInteger(8080, "server_port");
  for (const auto& c : cases) {
    defaults_->setString(c.customIp, "custom_ip");
    defaults_->setInteger(c.customPort, "custom_port");
    EXPECT_EQ(session_->getDevServerAddress(), c.expected);
  }
}

TEST(QNServerAddressManagerTest, StartsFromAValidStoredIndexOnly) {
  const auto file = std::filesystem::temp_directory_path() / ("qkl_address_manager_" + std::to_string(getpid()) + ".json");
  struct Case {
    int64_t stored;
    size_t addresses;
    int64_t start;
  } cases[] = {{5, 1, 0}, {-1, 1, 0}, {1, 2, 1}, {2, 2, 0}};
  // A stored index is kept only from 0 up to the number of addresses minus 1. With two addresses,
  // 1 is kept but 2 is one past the end and starts at 0, as does -1.
  for (const auto& c : cases) {
    std::filesystem::remove(file);
    qkl::UserDefaults defaults(file);
    // Stored before the manager is made, because the starting index is what is under test.
    defaults.setInteger(c.stored, QNServerAddressManager::serverIndexKey());
    QNServerAddressManager manager(std::vector<std::string>(c.addresses, "http://x:8080"), defaults);
    EXPECT_EQ(manager.curIndex(), c.start) << c.stored;
  }
  std::filesystem::remove(file);
}

TEST(QNServerAddressManagerTest, EveryFailureMovesOnAndStoresTheNewIndex) {
  const auto file = std::filesystem::temp_directory_path() / ("qkl_address_cycle_" + std::to_string(getpid()) + ".json");
  std::filesystem::remove(file);
  qkl::UserDefaults defaults(file);
  QNServerAddressManager manager({"http://a:1", "http://b:2"}, defaults);
  manager.clearFailTime();
  manager.waitForPendingChanges();
  EXPECT_FALSE(defaults.hasKey(QNServerAddressManager::serverFailTimeKey())) << "nothing to clear, nothing written";
  // With two addresses the index wraps: 0 moves to 1, the next failure goes back to 0, and the
  // third gives 1 again. The fail count reads 0 after each move, so one failure is enough to
  // switch and none are carried over.
  for (int64_t expected : {1, 0, 1}) {
    manager.increaseFailTime();
    manager.waitForPendingChanges();
    EXPECT_EQ(manager.curIndex(), expected);
    EXPECT_EQ(manager.getServerAddress(), expected == 0 ? "http://a:1" : "http://b:2");
    EXPECT_EQ(defaults.integerForKey(QNServerAddressManager::serverIndexKey()), expected);
    EXPECT_EQ(defaults.integerForKey(QNServerAddressManager::serverFailTimeKey()), 0);
  }
  std::filesystem::remove(file);
}

}  // namespace
