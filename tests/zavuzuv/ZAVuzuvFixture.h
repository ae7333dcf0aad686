#ifndef QKL_TESTS_ZAVUZUV_ZAVUZUVFIXTURE_H_
#define QKL_TESTS_ZAVUZUV_ZAVUZUVFIXTURE_H_

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include <unistd.h>

#include "foundation/Clock.h"
#include "foundation/MainQueue.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/Crypto.h"
#include "platform/FakeHttpClient.h"
#include "platform/Keychain.h"
#include "zavuzuv/Utilities/QNDataCoding.h"
#include "zavuzuv/Utilities/QNKeychain.h"
#include "zavuzuv/Utilities/QNReachability.h"
#include "zavuzuv/ZAVuzuv.h"

// An account library on a scripted HTTP client, an in-memory keychain, fake clocks and a
// virtual main queue that also handles the replies, so a test drives everything from one thread.
class ZAVuzuvTest : public ::testing::Test {
 protected:
  using json = nlohmann::json;
  static constexpr const char* kAppKey = "0123456789abcdefghijklmnopqrstuvwxyz";

  void SetUp() override {
    previousMain_ = qkl::MainQueue::setCurrent(main_);
    qkl::Clock::setCurrent(&clock_);
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("zavuzuv_") + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    sdk_ = make();
  }

  void TearDown() override {
    // End unanswered requests while the main queue still runs their completions.
    http_->cancelAll();
    main_->runUntilIdle();
    sdk_.reset();
    main_->runUntilIdle();
    qkl::Clock::setCurrent(nullptr);
    qkl::MainQueue::setCurrent(previousMain_);
    std::filesystem::remove_all(dir_);
  }

  // A library as a new run of the client would make it over the same keychain and files, with
  // `hostReach` as its web host's monitor (none: no web host), registered with initApp() unless
  // `registered` is false.
  std::shared_ptr<ZAVuzuv> make(std::shared_ptr<QNReachability> hostReach = nullptr, bool watchNetworkLater = false,
                                bool registered = true) {
    ZAVuzuv::Config config;
    config.accountBaseUrl = "https://account.test/Login/";
    config.reportBaseUrl = "https://report.test/Login/";
    config.recordsFile = dir_ / "ZAVuzuv_Records.dat";
    ZAVuzuv::Environment environment;
    environment.http = http_;
    environment.keychain = std::make_shared<QNKeychain>(keychain_);
    environment.loadTimeSpan = [this] { return storedTimeSpan_; };
    environment.storeTimeSpan = [this](double span) { storedTimeSpan_ = span; };
    environment.callbackQueue = main_.get();
    environment.monotonicNow = [this] { return monotonic_; };
    environment.hardwareModel = "x86_64";
    environment.systemVersion = "6.1.0";
    environment.hostReach = std::move(hostReach);
    environment.watchNetworkLater = watchNetworkLater;
    auto sdk = ZAVuzuv::create(config, environment);
    if (registered) sdk->initApp("app-1", kAppKey);
    return sdk;
  }

  static std::string encipher(const json& body) {
    auto cipher = QN3DESEncryptByKey(qkl::toBytes(body.dump()), getQN3DESDataKeyFromStringKey(kAppKey));
    return qnBase64Encoding(*cipher);
  }

  // A reply frame of the account service.
  static qkl::FakeHttpClient::Reply reply(int code, const std::optional<json>& body = std::nullopt,
                                          const std::string& msg = "", std::optional<json> head = std::nullopt) {
    json frame = {{"ret", {{"code", code}}}};
    if (!msg.empty()) frame["ret"]["msg"] = msg;
    if (body) frame["body"] = encipher(*body);
    if (head) frame["head"] = *head;
    return qkl::FakeHttpClient::reply(200, frame.dump());
  }

  std::vector<qkl::FakeHttpClient::RecordedRequest> requests() const { return http_->requests(); }

  json frameOf(size_t index) const {
    qkl::HttpBytes body = requests().at(index).request.body;
    return json::parse(body.begin(), body.end());
  }

  // The deciphered body of request `index`; null when it had none.
  json bodyOf(size_t index) const {
    std::string text = frameOf(index)["body"].get<std::string>();
    if (text.empty()) return nullptr;
    auto plain = QN3DESDecryptByKey(*qkl::base64Decode(text), getQN3DESDataKeyFromStringKey(kAppKey));
    return json::parse(plain->begin(), plain->end());
  }

  std::string urlOf(size_t index) const { return requests().at(index).request.url; }

  void run() { main_->runUntilIdle(); }

  std::shared_ptr<qkl::VirtualMainQueue> main_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::MainQueue> previousMain_;
  qkl::FakeClock clock_;
  // The clock that times requests; tests move it forward while a request runs.
  std::chrono::steady_clock::time_point monotonic_{};
  std::shared_ptr<qkl::FakeHttpClient> http_ = std::make_shared<qkl::FakeHttpClient>();
  std::shared_ptr<qkl::MemoryKeychain> keychain_ = std::make_shared<qkl::MemoryKeychain>();
  std::optional<double> storedTimeSpan_;
  std::filesystem::path dir_;
  std::shared_ptr<ZAVuzuv> sdk_;
};

#endif  // QKL_TESTS_ZAVUZUV_ZAVUZUVFIXTURE_H_
