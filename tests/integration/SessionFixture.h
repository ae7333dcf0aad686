/*
 * Drives a client core inside a gtest process against development message servers on loopback, and
 * lets a test treat an asynchronous request as a plain call. A request is subscribed on the main
 * queue; its callbacks fill a shared Outcome and fulfil a promise, on which the test thread waits.
 * The main queue and the defaults must exist before the core is built. Replacing the core keeps
 * the folder and the defaults, so a test can look at what survives a restart, but it renews the
 * raw pointers into the core. The recording classes hold what the session reported, under a lock,
 * for the test to read.
 */
#ifndef QKL_TESTS_INTEGRATION_SESSIONFIXTURE_H_
#define QKL_TESTS_INTEGRATION_SESSIONFIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/CoreTesting.h"
#include "MessageServer.h"
#include "foundation/MainQueue.h"
#include "foundation/ThreadMainQueue.h"
#include "platform/Bundle.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "core/ClientCore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"

namespace qkl::testing {

// The longest that wait() blocks for an outcome. A request timeout set through useTimeout() has to
// be shorter, or the test reports "no outcome" before the request's own error arrives.
inline constexpr auto kWait = std::chrono::seconds(20);

// Records what the session shows; alerts keep their confirm actions for the test to tap.
class RecordingUI final : public QKLSessionUI {
 public:
  bool isApplicationActive() override { return true; }
  // Title and button are joined, so "Expired" with button "OK" is recorded as "Expired/OK". Both
  // pushes happen under one lock, which keeps alerts_ and confirms_ at matching indexes.
  void showAlert(const std::string& title, const std::string& button, std::function<void()> onConfirm) override {
    std::lock_guard lock(mutex_);
    alerts_.push_back(title + "/" + button);
    confirms_.push_back(std::move(onConfirm));
  }
  bool isSplashScreenShowing() override { return splash_; }
  void showCreditTip(const std::string& tip) override {
    std::lock_guard lock(mutex_);
    tips_.push_back(tip);
  }

  std::vector<std::string> alerts() const {
    std::lock_guard lock(mutex_);
    return alerts_;
  }
  std::vector<std::string> tips() const {
    std::lock_guard lock(mutex_);
    return tips_;
  }
  // Hands out a copy, so the caller runs the action after the lock is released; an action that
  // showed another alert under the lock would lock mutex_ twice. Null when no alert was shown.
  std::function<void()> lastConfirm() const {
    std::lock_guard lock(mutex_);
    return confirms_.empty() ? nullptr : confirms_.back();
  }
  void setSplash(bool showing) { splash_ = showing; }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> alerts_;
  std::vector<std::function<void()>> confirms_;
  std::vector<std::string> tips_;
  // Atomic because it is read and written without mutex_, possibly from different threads.
  std::atomic<bool> splash_{false};
};

// Keeps the request name and the final code of each report and drops the other two numbers; a
// report without a name is stored with an empty one.
class RecordingAnalysis final : public QNAnalysisReporter {
 public:
  struct Record {
    std::string name;
    int16_t code = 0;
  };
  void reportWithRequestName(const std::optional<std::string>& name, int16_t, double, int16_t code) override {
    std::lock_guard lock(mutex_);
    records_.push_back({name.value_or(""), code});
  }
  std::vector<Record> records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<Record> records_;
};

// What one subscription delivered.
struct Outcome {
  // The latest value delivered; stays null when the subscription ended without one.
  std::shared_ptr<qkl::ProtocolStruct> value;
  bool completed = false;
  std::optional<qkl::Error> error;
  // Each callback ANDs its own check into this, so a single delivery off the main queue leaves it
  // false for good.
  bool onMainThread = true;
};

// A client core over a temporary folder, talking to message servers started on ephemeral
// loopback ports.
class SessionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep test processes running side by side out of each other's
    // folders: process 4321 running test Foo gets qkl_session_it_4321_Foo.
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_session_it_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    previousMain_ = qkl::MainQueue::setCurrent(main_);
    qkl::Bundle::resetMainBundle();
    defaults_ = std::make_shared<qkl::UserDefaults>(dir_ / "defaults.json");
    server_ = startServer();
    addresses_ = {addressOf(*server_)};
    makeClientCore();
  }

  void TearDown() override {
    // The core goes first, while its servers and main queue still work; the drain then runs what
    // its destruction posted. The folder is removed last, once nothing here uses it.
    dropClientCore();
    drainMain();
    for (auto& server : servers_) server->stop();
    qkl::MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  std::shared_ptr<qkl::devserver::MessageServer> startServer(
      std::function<std::optional<uint64_t>(const std::string&)> redeem = nullptr) {
    qkl::devserver::MessageServer::Options options;
    options.bodyKey = qkl::devserver::MessageServer::bodyKeyFromBundle().value_or("");
    options.redeemOnceToken = std::move(redeem);
    auto server = std::make_shared<qkl::devserver::MessageServer>(options);
    EXPECT_TRUE(server->isLoaded());
    EXPECT_GT(server->listen(), 0);
    // Every server is kept here for TearDown to stop, so server_ can be pointed at a second
    // server, as AccountServerFixture does, without losing the first.
    servers_.push_back(server);
    return server;
  }

  static std::string addressOf(const qkl::devserver::MessageServer& server) {
    return "http://127.0.0.1:" + std::to_string(server.port());
  }

  // A fresh client core (over the same folder) that posts to `addresses`.
  void useAddresses(std::vector<std::string> addresses) {
    addresses_ = std::move(addresses);
    dropClientCore();
    makeClientCore();
  }

  // A fresh client core (over the same folder) whose requests time out after `seconds`.
  void useTimeout(double seconds) {
    timeout_ = seconds;
    dropClientCore();
    makeClientCore();
  }

  // The client core over dir_, with the recording screen and statistics installed.
  void makeClientCore() {
    ClientCore::Environment environment;
    ::qkl::test::useTestFolder(environment, dir_, defaults_);
    environment.serverAddresses = addresses_;
    environment.makeAccountLibrary = [] { return nullptr; };
    // Empty unless useTimeout() was called; after that it also applies to cores built later by
    // useAddresses().
    environment.requestTimeout = timeout_;
    core_ = std::make_unique<ClientCore>(std::move(environment));
    // These four point into core_ and hold only until dropClientCore(); a test must not keep its
    // own copies across useAddresses() or useTimeout().
    storage_ = &core_->storage();
    profile_ = &core_->profile();
    cookies_ = &core_->cookies();
    login_ = &core_->login();
    core_->session().setUI(ui_);
    core_->session().setAnalysis(analysis_);
  }

  void dropClientCore() {
    if (!core_) return;
    // Blocks already queued may still refer to the core, so they run before it is destroyed, and
    // pending address changes are waited for as well.
    drainMain();
    core_->serverAddresses().waitForPendingChanges();
    core_.reset();
    storage_ = nullptr;
    profile_ = nullptr;
    cookies_ = nullptr;
    login_ = nullptr;
  }

  QKLThriftSession& session() { return core_->session(); }

  // Runs `work` on the main queue and waits for it.
  void onMain(std::function<void()> work) {
    std::promise<void> done;
    // Capturing by reference works because this call does not return before the block has run.
    main_->post([&] {
      work();
      done.set_value();
    });
    done.get_future().wait();
  }
  void drainMain() {
    onMain([] {});
  }

  // Subscribes on the main queue; the future is ready when the subscription ends.
  std::future<Outcome> start(std::shared_ptr<qkl::ProtocolStruct> request, qkl::Disposable* handle = nullptr) {
    // The callbacks share ownership of the promise and the outcome and do not touch the fixture,
    // so an answer that arrives after wait() has given up still writes to live objects.
    auto promise = std::make_shared<std::promise<Outcome>>();
    auto outcome = std::make_shared<Outcome>();
    auto main = main_;
    onMain([&] {
      qkl::Disposable subscription = session().sendHttpRequest(request).subscribe(
          [outcome, main](const std::shared_ptr<qkl::ProtocolStruct>& value) {
            outcome->value = value;
            outcome->onMainThread = outcome->onMainThread && main->isMainThread();
          },
          [outcome, promise, main](const qkl::Error& error) {
            outcome->error = error;
            outcome->onMainThread = outcome->onMainThread && main->isMainThread();
            promise->set_value(*outcome);
          },
          [outcome, promise, main] {
            outcome->completed = true;
            outcome->onMainThread = outcome->onMainThread && main->isMainThread();
            promise->set_value(*outcome);
          });
      // Written before onMain() returns, so the caller can dispose of the subscription as soon as
      // start() is back.
      if (handle) *handle = subscription;
    });
    return promise->get_future();
  }

  Outcome send(std::shared_ptr<qkl::ProtocolStruct> request) { return wait(start(std::move(request))); }

  static Outcome wait(std::future<Outcome> future) {
    if (future.wait_for(kWait) != std::future_status::ready) {
      // The substitute outcome carries error code 0, so the recorded failure, not the code, is
      // what fails the test.
      ADD_FAILURE() << "no outcome";
      return Outcome{nullptr, false, qkl::Error{"test", 0, "no outcome", {}}, false};
    }
    return future.get();
  }

  // Takes the password as typed, whereas the account tests put an md5Hex digest into their
  // registration and change requests.
  Outcome signIn(const std::string& name, const std::string& password) {
    auto request = std::make_shared<QKLLoginReq>();
    request->setUserName(name);
    request->setPassword(password);
    return send(request);
  }

  std::filesystem::path dir_;
  std::shared_ptr<qkl::ThreadMainQueue> main_ = std::make_shared<qkl::ThreadMainQueue>("test.main");
  std::shared_ptr<qkl::MainQueue> previousMain_;
  std::shared_ptr<qkl::UserDefaults> defaults_;
  std::vector<std::shared_ptr<qkl::devserver::MessageServer>> servers_;
  std::shared_ptr<qkl::devserver::MessageServer> server_;
  std::vector<std::string> addresses_;
  std::optional<double> timeout_;
  std::unique_ptr<ClientCore> core_;
  QKLStorageManager* storage_ = nullptr;
  QKLUserProfileManager* profile_ = nullptr;
  QKLCookieStorage* cookies_ = nullptr;
  QKLLoginManager* login_ = nullptr;
  std::shared_ptr<RecordingUI> ui_ = std::make_shared<RecordingUI>();
  std::shared_ptr<RecordingAnalysis> analysis_ = std::make_shared<RecordingAnalysis>();
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_INTEGRATION_SESSIONFIXTURE_H_
