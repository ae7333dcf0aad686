// The browser's rules without the web engine: which pages are trusted, the open-platform
// parameters, the app scheme and the bridge's answers and payments.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include <unistd.h>

#include "foundation/NotificationCenter.h"
#include "web/NSURLProtocolCustom.h"
#include "web/QKLJSBridgeHandlers.h"
#include "web/WebEnvironment.h"
#include "web/WebFileRegistry.h"

namespace qkl {
namespace {

// The page host and the open-platform hosts do not overlap, so a test can tell which list a rule
// consults. The merchant ids are the ones a payment order has to match.
WebSettings demoSettings() {
  WebSettings settings;
  settings.allowedHosts = {"m.school.example"};
  settings.openPlatformHosts = {"open.school.example", "open-dev.school.example"};
  settings.wxAppId = "wx123";
  settings.wxPartnerId = "p456";
  settings.aliPartner = "2088001";
  return settings;
}

// The user id is 2^53 + 1, the first whole number a double cannot hold, so a detour through
// floating point would show as ...992. The token contains characters that must be escaped in a
// query.
WebClientState demoState() {
  WebClientState state;
  WebUser user;
  user.userId = 9007199254740993;
  user.nickName = "王芳";
  user.role = 1;
  user.schoolId = 77;
  user.accountName = "wangfang";
  user.accountId = 5;
  state.user = user;
  state.token = "a+b/c d&e=f";
  state.appId = "app";
  state.appKey = "key";
  state.versionCode = 310;
  state.buildNum = 42;
  state.qua = "qkl_IOS_3.1.0.42_test";
  return state;
}

TEST(WebEnvironmentTest, TrustsOnlyHttpsPagesOfAllowedHosts) {
  // The environment is given the function demoState, not its result, so the state is supplied by a
  // call.
  WebEnvironment env(demoSettings(), demoState);
  struct Case {
    const char* url;
    bool trusted;
  } cases[] = {
      {"https://m.school.example/pay", true},
      {"HTTPS://M.School.Example:8443/x?y=1", true},
      {"http://m.school.example/pay", false},
      {"https://evil.example/pay", false},
      {"https://m.school.example.evil.example/", false},
      {"https://m.school.example@evil.example/", false},
      {"https://evil.example/?https://m.school.example/", false},
      {"qkl://m.school.example", false},
      {"about:blank", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(env.isTrustedPage(c.url), c.trusted) << c.url;
}

TEST(NSURLProtocolCustomTest, TakesTheAppSchemeAndConnectRequestsOnly) {
  WebEnvironment env(demoSettings(), demoState);
  using Kind = NSURLProtocolCustom::Kind;
  // A connect request needs https, an open-platform host and the /connect path, where a further
  // segment or a query may follow. The same URL with marked set gives kNone.
  struct Case {
    const char* url;
    bool marked;
    Kind kind;
  } cases[] = {
      {"qkl://crop_photo_x.jpg", false, Kind::kAppScheme},
      {"QKL://crop_photo_x.jpg", false, Kind::kAppScheme},
      {"https://open.school.example/connect/auth", false, Kind::kConnect},
      {"HTTPS://OPEN.SCHOOL.EXAMPLE/connect?a=1", false, Kind::kConnect},
      {"https://open-dev.school.example/connect", false, Kind::kConnect},
      {"https://open.school.example/connect", true, Kind::kNone},
      {"http://open.school.example/connect", false, Kind::kNone},
      {"https://open.school.example/other", false, Kind::kNone},
      {"https://open.school.example.evil.example/connect", false, Kind::kNone},
      {"https://m.school.example/connect", false, Kind::kNone},
  };
  for (const auto& c : cases) EXPECT_EQ(NSURLProtocolCustom::canInitWithRequest(env, c.url, c.marked), c.kind) << c.url;
}

TEST(NSURLProtocolCustomTest, OnlyTopFrameNavigationsOfTheClientOrAnAllowedPageCarryTheParameters) {
  WebEnvironment env(demoSettings(), demoState);
  // Being the top frame is required in each accepted case. Beyond that, either the client started
  // the load, and the initiator may be empty, or the initiator must be an https origin of an
  // allowed host.
  struct Case {
    bool topFrame;
    bool byClient;
    const char* initiator;
    bool carries;
  } cases[] = {
      {true, true, "", true},                                // the client's own load
      {true, false, "https://m.school.example", true},       // an allowed page
      {true, false, "https://m.school.example:8443", true},
      {true, false, "http://m.school.example", false},
      {true, false, "https://evil.example", false},
      {true, false, "", false},                              // an opaque origin (a sandboxed frame)
      {false, true, "", false},                              // frames and sub-resources never
      {false, false, "https://m.school.example", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NSURLProtocolCustom::mayAddClientParameters(env, c.topFrame, c.byClient, c.initiator), c.carries)
        << c.topFrame << " " << c.byClient << " " << c.initiator;
  }
}

TEST(NSURLProtocolCustomTest, AppendsEveryParameterPercentEncoded) {
  const auto state = demoState();
  // The token "a+b/c d&e=f" becomes a%2Bb%2Fc%20d%26e%3Df: the space is %20, not a plus sign, and
  // the & and = cannot be taken for separators.
  const std::string tail =
      "appId=app&appKey=key&userId=9007199254740993&versionCode=310&buildNum=42&token=a%2Bb%2Fc%20d%26e%3Df";
  EXPECT_EQ(NSURLProtocolCustom::changeRequset("https://open.school.example/connect", state),
            "https://open.school.example/connect?" + tail);
  // Parameters already in the URL stay, even one of the same name, and the new ones go after them
  // but before the fragment.
  EXPECT_EQ(NSURLProtocolCustom::changeRequset("https://open.school.example/connect?appId=x#top", state),
            "https://open.school.example/connect?appId=x&" + tail + "#top");
  // A question mark with nothing after it gets no extra "&".
  EXPECT_EQ(NSURLProtocolCustom::changeRequset("https://open.school.example/connect?", state),
            "https://open.school.example/connect?" + tail);
  // Without a user or a token the names are still sent, with 0 or an empty value.
  WebClientState signedOut;
  EXPECT_EQ(NSURLProtocolCustom::changeRequset("https://o/connect", signedOut),
            "https://o/connect?appId=&appKey=&userId=0&versionCode=0&buildNum=0&token=");
}

TEST(NSURLProtocolCustomTest, ServesOnlyFilesTheClientFiled) {
  // The process id in the directory name keeps test processes running at the same time apart.
  const auto dir = std::filesystem::temp_directory_path() / ("qkl_web_rules_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string name = WebFileRegistry::makeName("crop_photo_", ".jpg");
  // The pattern is that of a random UUID: the third group starts with the version digit 4, the
  // fourth with the variant digit 8, 9, a or b.
  EXPECT_TRUE(std::regex_match(name, std::regex("crop_photo_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\.jpg")))
      << name;
  EXPECT_NE(name, WebFileRegistry::makeName("crop_photo_", ".jpg"));
  std::ofstream(dir / name) << "JPEGDATA";
  // Lies beside the filed image but is not added to the registry, so being in the same directory
  // must not be enough to get it served.
  std::ofstream(dir / "secret.txt") << "secret";
  WebFileRegistry files;
  files.add(name, dir / name);

  const auto answer = NSURLProtocolCustom::appSchemeAnswer(files, "qkl://" + name);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->contentType, "image/png");
  EXPECT_EQ(answer->body, "JPEGDATA");
  EXPECT_TRUE(NSURLProtocolCustom::appSchemeAnswer(files, "QKL://" + name));

  // What follows the scheme must be a filed name exactly. A filed name with a path or query added
  // is a different name, and dots, absolute paths and percent escapes lead to no file. A refusal
  // is an empty optional, unlike the answer for a filed name whose file has gone.
  for (const std::string& refused : std::vector<std::string>
       {"qkl://crop_photo_00000000-0000-4000-8000-000000000000.jpg", "qkl://secret.txt",
        "qkl://" + name + "/../secret.txt", "qkl://../secret.txt", "qkl://" + (dir / "secret.txt").string(),
        "qkl:///etc/passwd", "qkl://%2e%2e%2fsecret.txt", "qkl://" + name + "?x=1", "qkl://", "https://" + name}) {
    EXPECT_FALSE(NSURLProtocolCustom::appSchemeAnswer(files, refused)) << refused;
  }
  // A filed name whose file has gone answers an empty image rather than failing the page.
  std::filesystem::remove(dir / name);
  const auto gone = NSURLProtocolCustom::appSchemeAnswer(files, "qkl://" + name);
  ASSERT_TRUE(gone);
  EXPECT_TRUE(gone->body.empty());
  std::filesystem::remove_all(dir);
}

// Records what the handlers asked of the browser and the payment apps.
class RecordingHost : public QKLJSBridgeHost {
 public:
  void setNavigationButtonsHidden(bool hidden) override { hidden_.push_back(hidden); }
  void setNavigationBarTitle(const std::string& title) override { title_ = title; }
  // Keeps the callback instead of calling it, so a test decides when the selection is answered.
  void selectLocalImage(Answer answer) override { pending_ = std::move(answer); }
  // The handler passes this result on as a bare false, without the ret wrapper of other answers.
  bool showNewsComment() override { return false; }
  void callPageHandler(const std::string& name, const nlohmann::json& data) override { calls_.push_back({name, data}); }
  std::vector<bool> hidden_;
  std::string title_;
  Answer pending_;
  std::vector<std::pair<std::string, nlohmann::json>> calls_;
};

// Stands in for the payment apps. Requests are recorded before the result is returned, so an empty
// list proves that the handler refused the order itself and did not ask the app. Both apps start
// as not installed.
class ScriptedPayments : public PaymentApps {
 public:
  bool isWXAppInstalledAndSupported() override { return wxInstalled; }
  bool sendWXPayRequest(const WXPayRequest& request) override {
    wxRequests.push_back(request);
    return wxInstalled;
  }
  bool payAlipayOrder(const std::string& order, const std::string& scheme, AlipayCallback callback) override {
    orders.push_back(order);
    // Held so that a test can deliver the payment result later, after the handler has answered the
    // page.
    alipayCallback = std::move(callback);
    return alipayInstalled;
  }
  bool wxInstalled = false;
  bool alipayInstalled = false;
  std::vector<WXPayRequest> wxRequests;
  std::vector<std::string> orders;
  AlipayCallback alipayCallback;
};

class BridgeHandlersTest : public ::testing::Test {
 protected:
  // Runs one handler as a page would and returns its answer. It expects a known handler that
  // answers exactly once before returning; one that answers later has to go through handlers_.call
  // directly. The default page is on the allowed host.
  nlohmann::json call(const std::string& name, const nlohmann::json& data = nullptr,
                      const std::string& page = "https://m.school.example/page") {
    // A placeholder no handler gives, so a missing answer fails the caller's comparison too.
    nlohmann::json reply = "no answer";
    int answers = 0;
    EXPECT_TRUE(handlers_.call(*host_, name, data, page, [&](const nlohmann::json& value) {
      reply = value;
      ++answers;
    }));
    EXPECT_EQ(answers, 1) << name;
    return reply;
  }

  std::shared_ptr<WebEnvironment> env_ = std::make_shared<WebEnvironment>(demoSettings(), demoState);
  std::shared_ptr<ScriptedPayments> payments_ = std::make_shared<ScriptedPayments>();
  NotificationCenter notifications_;
  std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
  // Declared last because its initializer uses the members above, which must already be
  // constructed.
  QKLJSBridgeHandlers handlers_{env_, payments_, notifications_, "qkl"};
};

TEST_F(BridgeHandlersTest, AnswersTheStandardHandlers) {
  EXPECT_EQ(call("getJSBridgeVersion"), (nlohmann::json{{"ret", true}, {"data", {{"version", "1.3"}}}}));
  EXPECT_EQ(call("getQUA"), (nlohmann::json{{"ret", true}, {"data", {{"QUA", "qkl_IOS_3.1.0.42_test"}}}}));

  const auto info = call("getUserInfo");
  EXPECT_EQ(info["ret"], true);
  // The id must stay an integer in JSON; as a double it would lose its last digit.
  EXPECT_TRUE(info["data"]["userId"].is_number_integer());
  EXPECT_EQ(info["data"]["userId"].get<int64_t>(), 9007199254740993);
  EXPECT_EQ(info["data"]["tag"], "") << "a user without a tag";
  EXPECT_EQ(info["data"]["nickName"], "王芳");

  const auto token = call("getUserToken");
  EXPECT_EQ(token["data"]["token"], "a+b/c d&e=f");
  EXPECT_EQ(token["data"]["appKey"], "key");
  EXPECT_EQ(token["data"]["buildNum"], 42);
  EXPECT_EQ(token["data"]["accountId"], 5);

  EXPECT_EQ(call("setNavigationButtonsHidden", {{"hidden", true}}), QKLJSBridgeHandlers::success());
  // A missing "hidden" and data that is not an object both count as false and still reach the
  // host, which gives the three recorded values.
  call("setNavigationButtonsHidden", nlohmann::json::object());
  call("setNavigationButtonsHidden", "not an object");
  EXPECT_EQ(host_->hidden_, (std::vector<bool>{true, false, false}));
  EXPECT_EQ(call("setNavigationBarTitle", {{"title", "缴费"}}), QKLJSBridgeHandlers::success());
  EXPECT_EQ(host_->title_, "缴费");
  EXPECT_EQ(call("showNewsComment"), false);

  // An unknown name is reported by the return value. The call() helper is not used because it
  // expects true and one answer.
  EXPECT_FALSE(handlers_.call(*host_, "noSuchHandler", nullptr, "https://m.school.example/", [](auto&) {}));
}

// The handlers that give out the user and the token answer failure, with no data, unless the page
// is https on an allowed host.
TEST_F(BridgeHandlersTest, SessionHandlersRefuseUntrustedPages) {
  for (const char* page : {"http://m.school.example/page", "https://evil.example/page", "qkl://x", ""}) {
    EXPECT_EQ(call("getUserToken", nullptr, page), QKLJSBridgeHandlers::failure()) << page;
    EXPECT_EQ(call("getUserInfo", nullptr, page), QKLJSBridgeHandlers::failure()) << page;
  }
  // A default state has no user, so even an allowed page gets failure.
  env_ = std::make_shared<WebEnvironment>(demoSettings(), [] { return WebClientState{}; });
  QKLJSBridgeHandlers signedOut(env_, payments_, notifications_, "qkl");
  nlohmann::json reply;
  signedOut.call(*host_, "getUserToken", nullptr, "https://m.school.example/", [&](auto& v) { reply = v; });
  EXPECT_EQ(reply, QKLJSBridgeHandlers::failure()) << "nobody signed in";
}

TEST_F(BridgeHandlersTest, PaymentsOnLinuxAreNotSupportedAndAnswerAtOnce) {
  // The answer is a JSON array written out as text, hence the comparison with a string.
  EXPECT_EQ(call("supportPay"), "[]");
  payments_->wxInstalled = true;
  EXPECT_EQ(call("supportPay"), "[\"wxpay\"]");
  EXPECT_EQ(QKLJSBridgeHandlers::supportPayText(true, true), "[\"wxpay\",\"alipay\"]");
  // Back to a machine without WeChat, so the correct order below is turned down for that reason
  // alone.
  payments_->wxInstalled = false;

  const nlohmann::json order = {{"appid", "wx123"}, {"partnerid", "p456"}, {"prepayid", "pp"},
                                {"noncestr", "n"},  {"timestamp", "1700000000"}, {"sign", "s"}};
  EXPECT_EQ(call("wxpay", order), 0) << "no WeChat on this machine";
  // The order may come inside an object, as a bare string or not at all; without Alipay each gets
  // 0 at once, so the page is not left waiting.
  EXPECT_EQ(call("alipay", {{"order_string", "partner=\"2088001\"&sign=abc=="}}), 0);
  EXPECT_EQ(call("alipay", "partner=2088001"), 0);
  EXPECT_EQ(call("alipay", nlohmann::json::object()), 0);
}

TEST_F(BridgeHandlersTest, PaymentsCheckMerchantAndPage) {
  payments_->wxInstalled = true;
  payments_->alipayInstalled = true;
  nlohmann::json order = {{"appid", "wx123"}, {"partnerid", "p456"}, {"prepayid", "pp"},
                          {"noncestr", "n"},  {"timestamp", "1700000000"}, {"sign", "s"}};
  // The order itself is valid, so the 0 comes from the page, and the empty request list shows that
  // WeChat was not asked.
  EXPECT_EQ(call("wxpay", order, "http://m.school.example/"), 0) << "a page without https";
  EXPECT_TRUE(payments_->wxRequests.empty());
  EXPECT_EQ(call("wxpay", order), 1);
  ASSERT_EQ(payments_->wxRequests.size(), 1u);
  // The timestamp arrives as text and is sent as a number. The order has no package, and the
  // request carries "Sign=WXPay".
  EXPECT_EQ(payments_->wxRequests[0].timeStamp, 1700000000u);
  EXPECT_EQ(payments_->wxRequests[0].package, "Sign=WXPay");
  // A single differing merchant id is enough to refuse the order, and the request count stays at
  // 1.
  order["partnerid"] = "other";
  EXPECT_EQ(call("wxpay", order), 0);
  EXPECT_EQ(payments_->wxRequests.size(), 1u);

  // The partner is compared without its quotes; the order goes to Alipay unchanged.
  const std::string quoted = "partner=\"2088001\"&seller=\"x\"&sign=\"abc==\"";
  EXPECT_EQ(call("alipay", {{"order_string", quoted}}), 1);
  EXPECT_EQ(call("alipay", {{"order_string", "partner=2088001&sign=abc=="}}), 1);
  EXPECT_EQ(call("alipay", {{"order_string", "partner=\"2088002\"&sign=x"}}), 0);
  EXPECT_EQ(call("alipay", {{"order_string", quoted}}, "https://evil.example/"), 0);
  // Of the four orders, the one with another partner and the one from a page that is not allowed
  // did not reach Alipay.
  ASSERT_EQ(payments_->orders.size(), 2u);
  EXPECT_EQ(payments_->orders[0], quoted);
  // "b" has no equals sign and is dropped, "c=2=3" keeps just the text up to the second equals
  // sign, and the later "a=4" replaces "a=1".
  EXPECT_EQ(QKLJSBridgeHandlers::parseAlipayOrder("a=1&b&c=2=3&a=4"),
            (std::map<std::string, std::string>{{"a", "4"}, {"c", "2"}}));

  // The payment result comes after the call has been answered, so the handlers need a host to
  // report it to.
  handlers_.setHost(host_);
  call("alipay", {{"order_string", quoted}});
  // The result holds just a memo, which reaches the page as retMsg, with 9000 as retCode.
  payments_->alipayCallback({{"memo", "ok"}});
  ASSERT_EQ(host_->calls_.size(), 1u);
  EXPECT_EQ(host_->calls_[0].first, "aliPayResult");
  EXPECT_EQ(host_->calls_[0].second, (nlohmann::json{{"retCode", 9000}, {"retMsg", "ok"}}));
}

TEST_F(BridgeHandlersTest, AWeChatResultReachesOnlyTheBrowserThatAsked) {
  payments_->wxInstalled = true;
  handlers_.setHost(host_);
  auto otherHost = std::make_shared<RecordingHost>();
  // A second browser on the same environment and payment apps, so the result can be told apart
  // only by who started the payment.
  QKLJSBridgeHandlers other(env_, payments_, notifications_, "qkl");
  other.setHost(otherHost);

  const nlohmann::json order = {{"appid", "wx123"}, {"partnerid", "p456"}};
  call("wxpay", order);
  // The return value says whether these handlers had a payment waiting. The first delivery to the
  // asking side uses it up, so a repeat returns false and the page is called once.
  EXPECT_FALSE(other.deliverWXPayResult(-2, std::nullopt));
  EXPECT_TRUE(handlers_.deliverWXPayResult(-2, std::nullopt));
  EXPECT_FALSE(handlers_.deliverWXPayResult(-2, std::nullopt)) << "one answer per payment";
  ASSERT_EQ(host_->calls_.size(), 1u);
  // A result without a message becomes an empty retMsg, not null.
  EXPECT_EQ(host_->calls_[0].second, (nlohmann::json{{"retCode", -2}, {"retMsg", ""}}));
  EXPECT_TRUE(otherHost->calls_.empty());
}

// "BASE" posts a notification of its own, while another service type posts the general one with
// the type in userInfo. A page that is not allowed and a call without a type post neither, so four
// calls leave two entries.
TEST_F(BridgeHandlersTest, ServiceBuySuccessAnnouncesThePurchase) {
  std::vector<std::string> seen;
  auto a = notifications_.addObserver("BaseServiceBuySuccess", [&](const Notification& n) { seen.push_back(n.name); });
  auto b = notifications_.addObserver("ServiceBuySuccessNotification", [&](const Notification& n) {
    seen.push_back(n.name + ":" + std::any_cast<std::string>(n.userInfo.at("ServiceType")));
  });
  EXPECT_EQ(call("serviceBuySuccess", {{"ServiceType", "BASE"}}), QKLJSBridgeHandlers::success());
  call("serviceBuySuccess", {{"ServiceType", "ZorVanHomework"}});
  call("serviceBuySuccess", {{"ServiceType", "BASE"}}, "https://evil.example/");
  call("serviceBuySuccess", nlohmann::json::object());
  EXPECT_EQ(seen, (std::vector<std::string>{"BaseServiceBuySuccess", "ServiceBuySuccessNotification:ZorVanHomework"}));
}

// The reply is given after call() has returned, when the host runs the callback it kept. This
// handler also accepts a plain http page on a host that is not in the allowed list.
TEST_F(BridgeHandlersTest, ImageSelectionAnswersLater) {
  nlohmann::json reply;
  int answers = 0;
  EXPECT_TRUE(handlers_.call(*host_, "selectLocalImage", nullptr, "http://any.example/", [&](const nlohmann::json& v) {
    reply = v;
    ++answers;
  }));
  EXPECT_EQ(answers, 0);
  ASSERT_TRUE(host_->pending_);
  host_->pending_(QKLJSBridgeHandlers::failure());
  EXPECT_EQ(reply, QKLJSBridgeHandlers::failure());
}

}  // namespace
}  // namespace qkl
