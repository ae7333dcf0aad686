/*
 * Checks what the account operations have in common: building the request frame and its address,
 * turning a reply into a success or error callback, and writing and uploading usage records. The
 * tests script replies through the fixture, run the main queue and compare the callbacks with the
 * newest record. Library settings such as the debug switch, network status and upload policy
 * persist between calls, so the order of steps within a test matters. Time is moved by hand on the
 * fixture's monotonic clock, which makes elapsed times exact.
 */
#include <gtest/gtest.h>

#include "ZAVuzuvFixture.h"
#include "zavuzuv/Utilities/QNURLSession.h"
#include "platform/Crypto.h"

namespace {

using json = nlohmann::json;

// The smallest PNG header, enough to tell the picture's bytes arrived intact.
const std::string kPng("\x89PNG\r\n\x1a\n", 8);

TEST_F(ZAVuzuvTest, FrameHeadStopsAtFirstMissingValueAndCarriesAccountOnlyWhenGiven) {
  // Account id 0 stands for no account, so the head leaves the field out instead of sending 0.
  json frame = json::parse(qkl::toString(sdk_->getRequestDataWithAccountId(0, std::nullopt)));
  EXPECT_EQ(frame["body"], "");
  json head = frame["head"];
  EXPECT_EQ(head["appId"], "app-1");
  EXPECT_EQ(head["v"], 1);
  EXPECT_EQ(head["deviceType"], 2);
  EXPECT_EQ(head["brand"], "Apple");
  EXPECT_EQ(head["model"], "x86_64");
  EXPECT_EQ(head["systemVersion"], "6.1.0");
  EXPECT_EQ(head["uuid"].get<std::string>().size(), 32u);
  EXPECT_FALSE(head.contains("accountId"));
  EXPECT_FALSE(head.dump().find(kAppKey) != std::string::npos) << "the app key never travels";

  frame = json::parse(qkl::toString(sdk_->getRequestDataWithAccountId(42, qkl::Bytes())));
  EXPECT_EQ(frame["head"]["accountId"], 42);
  EXPECT_EQ(frame["body"], "") << "empty body bytes count as no body";

  // The body travels enciphered, so it is read back with parseBodyJson, which proves that both
  // directions use the same key.
  frame = json::parse(qkl::toString(sdk_->getRequestDataWithAccountId(0, qkl::toBytes("{\"a\":1}"))));
  EXPECT_EQ(sdk_->parseBodyJson(frame["body"].get<std::string>()), json({{"a", 1}}));

  // An empty app id is the first missing value: the device fields after it disappear as well,
  // while the account id is added independently of them.
  sdk_->initApp("", kAppKey);
  frame = json::parse(qkl::toString(sdk_->getRequestDataWithAccountId(7, std::nullopt)));
  EXPECT_EQ(frame["head"], json({{"accountId", 7}}));
}

TEST_F(ZAVuzuvTest, AddressesAndDebugBase) {
  EXPECT_EQ(sdk_->getUrlWithSuffix("login"), "https://account.test/Login/login");
  EXPECT_EQ(sdk_->getUrlWithSuffix("report"), "https://report.test/Login/report");
  sdk_->setDebugBaseUrlStr("https://debug.test");
  EXPECT_EQ(sdk_->getUrlWithSuffix("login"), "https://account.test/Login/login") << "switch still off";
  // The address is given again after the switch is turned on; a debug address takes effect in that
  // order.
  sdk_->setDebugMode(true);
  sdk_->setDebugBaseUrlStr("https://debug.test");
  // The debug base is only a host and gets "/Login/" added, unlike the configured bases, which
  // already end in it. Account and report addresses both move to it.
  EXPECT_EQ(sdk_->getUrlWithSuffix("login"), "https://debug.test/Login/login");
  EXPECT_EQ(sdk_->getUrlWithSuffix("report"), "https://debug.test/Login/report");
  sdk_->setDebugMode(false);
  // Turning the switch off also clears the address, so a later debug session has to set it again.
  EXPECT_EQ(sdk_->debugBaseUrlStr(), "");
  EXPECT_EQ(sdk_->getUrlWithSuffix("report"), "https://report.test/Login/report");
}

TEST_F(ZAVuzuvTest, RandomStrings) {
  // Zero and negative lengths give no string at all rather than an empty one.
  EXPECT_FALSE(ZAVuzuv::getRandomStringWithLength(0));
  EXPECT_FALSE(ZAVuzuv::getRandomStringWithLength(-3));
  std::string nonce = *ZAVuzuv::getRandomStringWithLength(32);
  EXPECT_EQ(nonce.size(), 32u);
  EXPECT_EQ(nonce.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"), std::string::npos);
  // With 62 characters in 32 places, two equal strings by chance are practically impossible.
  EXPECT_NE(nonce, *ZAVuzuv::getRandomStringWithLength(32));
}

// Each way a reply can end, seen through one ordinary operation.
TEST_F(ZAVuzuvTest, ReplyOutcomesReachTheErrorBlockOnceAndMakeTheirRecords) {
  // A 200 reply with a JSON object succeeds unless ret holds a nonzero code, so a missing ret
  // passes. Transport failures keep their own domain and code, except the certificate failure,
  // which reaches the caller as library error 16. A 502 is reported with the host as domain and
  // the status as code.
  struct Case {
    const char* name;
    qkl::FakeHttpClient::Reply reply;
    bool succeeds;
    std::string domain;
    int64_t code;
    // Left empty where the case makes no claim about the "msg" entry.
    std::string message;
    std::string recordType;  // second field of the record
  } cases[] = {
      {"ok", reply(0), true, "", 0, "", "report"},
      {"no ret", qkl::FakeHttpClient::reply(200, std::string("{}")), true, "", 0, "", "report"},
      {"refused", reply(3, std::nullopt, "手机号不正确"), false, QNSDKDomain, 3, "手机号不正确", "report"},
      {"not json", qkl::FakeHttpClient::reply(200, std::string("<html>")), false, QNSDKDomain, 15, "Json数据解析错误", "error"},
      {"json array", qkl::FakeHttpClient::reply(200, std::string("[1]")), false, QNSDKDomain, 15, "Json数据解析错误", "error"},
      {"offline", qkl::FakeHttpClient::failure(qkl::kURLErrorNotConnectedToInternet), false, qkl::kURLErrorDomain,
       qkl::kURLErrorNotConnectedToInternet, "", "netError"},
      {"bad certificate", qkl::FakeHttpClient::failure(qkl::kURLErrorServerCertificateUntrusted), false, QNSDKDomain,
       16, "要建立安全连接，您的时钟设置必须正确", "netError"},
      {"gateway", qkl::FakeHttpClient::reply(502, std::string("<html>")), false, "account.test", 502, "", "netError"},
  };
  for (const Case& c : cases) {
    http_->enqueue(c.reply);
    int successes = 0;
    std::vector<qkl::Error> errors;
    ASSERT_NE(sdk_->getSMSValidateCodeWithPhone("13800000000", [&] { ++successes; },
                                                [&](const qkl::Error& e) { errors.push_back(e); }),
              nullptr);
    EXPECT_EQ(successes + errors.size(), 0u) << c.name << ": callbacks wait for the main queue";
    run();
    EXPECT_EQ(successes, c.succeeds ? 1 : 0) << c.name;
    // Stops the test here if the count is wrong, because errors[0] is read next.
    ASSERT_EQ(errors.size(), c.succeeds ? 0u : 1u) << c.name;
    if (!c.succeeds) {
      EXPECT_EQ(errors[0].domain, c.domain) << c.name;
      EXPECT_EQ(errors[0].code, c.code) << c.name;
      if (!c.message.empty()) {
        EXPECT_EQ(errors[0].userInfo.at("msg"), c.message) << c.name;
      }
    }
    std::vector<std::string> records = sdk_->records();
    ASSERT_FALSE(records.empty()) << c.name;
    EXPECT_NE(records.back().find("|" + c.recordType + "|"), std::string::npos) << c.name << ": " << records.back();
  }
  // The gateway error names its failure; the record of the certificate failure keeps the
  // transport's own code.
  std::vector<std::string> records = sdk_->records();
  // Each case leaves one record and nothing is uploaded, so records line up with the cases: 6 is
  // the bad certificate and 7 the gateway. A case inserted earlier shifts both.
  EXPECT_EQ(records[6].find("时钟"), std::string::npos) << records[6];
  EXPECT_NE(records[7].find("网关错误"), std::string::npos) << records[7];
}

TEST_F(ZAVuzuvTest, PictureDemandCarriesSessionAndPicture) {
  // The picture is base64 inside the reply but reaches the error's user information as raw bytes,
  // hence the comparison with kPng itself.
  http_->enqueue(reply(1, json{{"validateSession", "s-1"}, {"validatePic", qkl::base64Encode(kPng)}}, "请输入验证码"));
  std::optional<qkl::Error> error;
  sdk_->resetPasswordWithPhone("13800000000", "new", "1234", nullptr, [&](const qkl::Error& e) { error = e; });
  run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 1);
  EXPECT_EQ(error->userInfo.at("msg"), "请输入验证码");
  EXPECT_EQ(error->userInfo.at(kQNSDKValidateSessionKey), "s-1");
  EXPECT_EQ(error->userInfo.at(kQNSDKValidatePicKey), kPng);
}

TEST_F(ZAVuzuvTest, CancellingACallEndsItWithTheCancellationError) {
  std::optional<qkl::Error> error;
  ZAVuzuv::DataTask task = sdk_->getSMSValidateCodeWithPhone("13800000000", nullptr, [&](const qkl::Error& e) { error = e; });
  EXPECT_EQ(sdk_->dataTasks().size(), 1u);
  sdk_->cancelDataTaskWithIdentifier(task->identifier());
  // Lets the record queue finish before run() delivers the error, so the checks below see a
  // settled state.
  sdk_->waitForRecordQueue();
  run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, qkl::kURLErrorCancelled);
  EXPECT_TRUE(sdk_->dataTasks().empty());
  EXPECT_NE(sdk_->records().back().find("|netError|"), std::string::npos);
}

TEST_F(ZAVuzuvTest, TasksForKeyPathAnswersOnlyForDataTasks) {
  // A session of its own on the fixture's client and queue, so the library's tasks cannot appear
  // in its list.
  QNURLSession session(http_, *main_, std::chrono::seconds(60));
  // A known path without tasks gives an empty list, while an unknown path gives no list at all;
  // callers can tell the two apart.
  EXPECT_EQ(session.tasksForKeyPath("dataTasks"), std::vector<std::shared_ptr<qkl::HttpTask>>());
  auto task = session.sendHttpsRequestWithBody(qkl::toBytes("{}"), "https://account.test/Login/ping",
                                               [](qkl::Bytes, std::optional<qkl::Error>) {});
  auto tasks = session.tasksForKeyPath("dataTasks");
  ASSERT_TRUE(tasks);
  ASSERT_EQ(tasks->size(), 1u);
  EXPECT_EQ(tasks->front(), task);
  EXPECT_EQ(session.tasksForKeyPath("uploadTasks"), std::nullopt);
  EXPECT_EQ(session.tasksForKeyPath(""), std::nullopt);
  // A reply queued after the request still answers it, so the task can be seen in the list first
  // and gone afterwards.
  http_->enqueue(reply(0));
  run();
  EXPECT_EQ(session.tasksForKeyPath("dataTasks")->size(), 0u);
}

TEST_F(ZAVuzuvTest, UsageRecordsOfOrdinaryCallsCountMilliseconds) {
  sdk_->setNetworkStatus(1);
  sdk_->setUploadPolicy(1);
  http_->enqueue(reply(0));
  http_->enqueue(reply(0));
  sdk_->getSMSValidateCodeWithPhone("1", nullptr, nullptr);
  sdk_->getSMSValidateCodeWithPhone("2", nullptr, nullptr);
  run();
  // The reports are sent from work on the record queue, so counting requests before it drains
  // could miss them.
  sdk_->waitForRecordQueue();
  // Policy 1 sends each record at once, one report per record.
  ASSERT_EQ(requests().size(), 4u);
  for (size_t i : {2u, 3u}) {
    EXPECT_EQ(urlOf(i), "https://report.test/Login/report");
    json valueList = bodyOf(i)["valueList"];
    ASSERT_EQ(valueList.size(), 1u);
    EXPECT_NE(valueList[0]["record"].get<std::string>().find("|report|0|getSMSValidateCode|(null)|1|0|"),
              std::string::npos);
  }
  // No reply was queued for the reports, so records leave the list when they are sent, not when
  // they are confirmed.
  EXPECT_TRUE(sdk_->records().empty());
}

// The common reply handling writes milliseconds; the sign-in, the ping and the sign-out write
// seconds, the sign-in counting from its first request.
TEST_F(ZAVuzuvTest, ElapsedTimeOfRecordsIsMillisecondsOrSecondsByMaker) {
  using std::chrono::milliseconds;
  // Takes the text after the last '|', which is the elapsed time in these records; a transport
  // failure's record ends in its details instead.
  auto lastRecordEnd = [this] {
    std::string record = sdk_->records().back();
    return record.substr(record.rfind('|') + 1);
  };

  sdk_->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, nullptr, nullptr);
  EXPECT_TRUE(sdk_->records().empty()) << "no current account: refused before sending";
  sdk_->setCurrentAccountId(5);
  sdk_->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, nullptr, nullptr);
  // The request is still unanswered, so the clock moves between sending and handling: 1500 ms is
  // written as "1500.000000".
  monotonic_ += milliseconds(1500);
  http_->enqueue(reply(3, std::nullopt, "旧密码错误"));
  run();
  EXPECT_EQ(lastRecordEnd(), "1500.000000");

  sdk_->loginWithAccountName("a", "pw", std::nullopt, std::nullopt, nullptr, nullptr);
  monotonic_ += milliseconds(1000);
  http_->enqueue(reply(0, json{{"accountId", 7}}));
  run();
  // The second step starts 1000 ms into the sign-in and takes 1250 ms more. Counted from the first
  // request that is 2250 ms, or "2.250000" seconds; counting only the second step would give 1.25.
  monotonic_ += milliseconds(1250);
  http_->enqueue(reply(0, json{{"onceToken", "o"}, {"refreshToken", "r"}, {"refreshTokenExpire", 1577836800 + 3000000}}));
  run();
  // The record names account 7, which has just signed in, and not account 5, which was current
  // when the sign-in began.
  EXPECT_NE(sdk_->records().back().find("|report|7|login|"), std::string::npos);
  EXPECT_EQ(lastRecordEnd(), "2.250000");

  sdk_->ping();
  monotonic_ += milliseconds(500);
  http_->enqueue(reply(0));
  run();
  EXPECT_EQ(lastRecordEnd(), "0.500000");

  sdk_->logout();
  monotonic_ += milliseconds(4000);
  http_->enqueue(reply(0));
  run();
  EXPECT_NE(sdk_->records().back().find("|logout|"), std::string::npos);
  EXPECT_EQ(lastRecordEnd(), "4.000000");
}

// A transport failure without user information writes "(null)" as its details; one with user
// information writes it.
TEST_F(ZAVuzuvTest, ErrorRecordDetailsAreTheUserInformationOrNull) {
  // The failure has a reason text but no user information, so the record's details stay "(null)";
  // the reason does not stand in for them.
  http_->enqueue(qkl::FakeHttpClient::failure(qkl::kURLErrorTimedOut, "The request timed out."));
  sdk_->resetPasswordWithPhone("13800000000", "new", "1234", nullptr, nullptr);
  run();
  std::string record = sdk_->records().back();
  EXPECT_EQ(record.substr(record.find("|resetPwd|")), "|resetPwd|(null)|0|(null)") << record;

  qkl::Error withInfo{qkl::kURLErrorDomain, qkl::kURLErrorTimedOut, "timed out", {{"detail", "curl 28"}}};
  record = sdk_->errorRecordWithType("netError", "login", withInfo);
  // User information is written as a brace block with one indented entry, so a single record can
  // contain line breaks.
  EXPECT_EQ(record.substr(record.find("|netError|")), "|netError|0|login|(null)|0|{\n    detail = \"curl 28\";\n}");
}

}  // namespace
