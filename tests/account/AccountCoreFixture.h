#ifndef QKL_TESTS_ACCOUNT_ACCOUNTCOREFIXTURE_H_
#define QKL_TESTS_ACCOUNT_ACCOUNTCOREFIXTURE_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "account/QKLLoginViewModel.h"
#include "account/QKLRoleSelectedViewModel.h"
#include "core/CoreTesting.h"
#include "core/ClientCore.h"
#include "transport/QNServerAddressManager.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/Bundle.h"
#include "platform/FakeHttpClient.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLMessageCipher.h"

namespace qkl::testing {

inline constexpr const char* kBodyKey = "A7D4E9B05C3368AF12B7D94E";

// A client core over a temporary folder whose message-server posts go to a scripted HTTP
// client; the test answers each post with a reply envelope of its own making.
class AccountCoreFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_account_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    Bundle::setMainBundle(Bundle(nlohmann::json{{"AppConfig", {{"MessageBodyKey", kBodyKey}}}}));
    previous_ = MainQueue::setCurrent(main_);
    defaults_ = std::make_shared<UserDefaults>(dir_ / "defaults.json");
    ClientCore::Environment environment;
    ::qkl::test::useTestFolder(environment, dir_, defaults_);
    environment.serverAddresses = std::vector<std::string>{"http://fake:1"};
    environment.httpClientFactory = [http = http_] { return http; };
    environment.makeAccountLibrary = [] { return nullptr; };
    core_ = std::make_unique<ClientCore>(std::move(environment));
  }

  void TearDown() override {
    main_->runUntilIdle();
    core_->serverAddresses().waitForPendingChanges();
    core_.reset();
    main_->runUntilIdle();  // the completions of the posts the core cancelled
    MainQueue::setCurrent(previous_);
    Bundle::resetMainBundle();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  // The login view model's services over the core, signing in through `signIn`.
  QKLLoginViewModel::Services loginServices(std::shared_ptr<AccountSignIn> signIn = nullptr) {
    QKLLoginViewModel::Services services;
    services.session = &core_->session();
    services.login = &core_->login();
    services.cookies = &core_->cookies();
    services.profile = &core_->profile();
    services.storage = &core_->storage();
    services.config = &core_->config();
    services.signIn = std::move(signIn);
    return services;
  }

  QKLRoleSelectedViewModel::Services roleServices() {
    return {&core_->session(), &core_->login(), &core_->cookies(), &core_->profile(), nullptr};
  }

  // Answers the last post with a reply envelope that matches it: result `code`, `body`, and the
  // header as `shape` leaves it (no session token unless it sets one).
  void answerLast(int32_t code, std::shared_ptr<ProtocolStruct> body, std::function<void(QKLHeader&)> shape = nullptr) {
    ASSERT_FALSE(http_->requests().empty());
    const auto key = QKLMessageCipher::keyFromText(kBodyKey);
    QKLRequest envelope;
    envelope.decode(toString(*QKLMessageCipher::ECB3DESDecryptByKey(http_->requests().back().request.body, key)));
    auto header = std::make_shared<QKLHeader>(*envelope.header());
    header->setToken("");
    if (shape) shape(*header);
    QKLResponse response;
    response.setHeader(header);
    response.setResult(QKLResult::initWithRetCode(code, ""));
    if (body) response.setBody(body->encode());
    http_->enqueue(FakeHttpClient::reply(200, *QKLMessageCipher::ECB3DESEncryptByKey(byteView(response.encode()), key)));
  }

  // A header change that grants the session of `userId`.
  static std::function<void(QKLHeader&)> granting(int64_t userId) {
    return [userId](QKLHeader& header) {
      header.setToken("token-" + std::to_string(userId));
      header.setUserId(userId);
      header.setAccountName("teacher_wang");
    };
  }

  // Subscribes to `signal`, lets `answer` reply, and pumps the main queue until it ends.
  std::optional<Error> run(Signal<bool> signal, std::function<void()> answer = nullptr) {
    std::optional<Error> error;
    bool ended = false;
    Disposable subscription = signal.subscribe([](const bool&) {}, [&](const Error& e) {
      error = e;
      ended = true;
    }, [&] { ended = true; });
    if (answer) answer();
    for (int i = 0; i < 5000 && !ended; ++i) {
      main_->runUntilIdle();
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(ended);
    // The observer refers to this frame: it hears nothing more, not even a lost end.
    subscription.dispose();
    return error;
  }

  static std::shared_ptr<QKLUserInfo> role(int64_t userId, int32_t kind, const std::string& nick,
                                           const std::string& tag = "", const std::string& school = "") {
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(userId);
    user->setAccountId(10001);
    user->setAccountName("teacher_wang");
    user->setNickName(nick);
    user->setRole(kind);
    if (!tag.empty()) user->setTag(tag);
    if (!school.empty()) user->setSchoolName(school);
    return user;
  }

  // Makes `userId` the current, stored session.
  std::shared_ptr<QKLCookie> signedInAs(int64_t userId) {
    auto cookie = std::make_shared<QKLCookie>();
    cookie->setUserId(userId);
    cookie->setToken("token-" + std::to_string(userId));
    cookie->setExpiredDate(Clock::current().now() + std::chrono::hours(1));
    core_->cookies().setCookie(cookie);
    core_->login().setCookie(cookie);
    return cookie;
  }

  std::filesystem::path dir_;
  std::shared_ptr<VirtualMainQueue> main_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<UserDefaults> defaults_;
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>();
  std::unique_ptr<ClientCore> core_;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_ACCOUNT_ACCOUNTCOREFIXTURE_H_
