// Replies of the account service that are valid JSON but not what the library expects: members of
// the wrong kind, numbers out of range, clock offsets out of reason. Each must end in a clear error
// or be ignored, never in an exception or undefined behaviour.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ZAVuzuvFixture.h"
#include "zavuzuv/Utilities/QNJsonReader.h"

namespace {

using json = nlohmann::json;

qkl::FakeHttpClient::Reply raw(const std::string& text) { return qkl::FakeHttpClient::reply(200, text); }

// Fractions are cut towards zero, so 2.9 gives 2, while text passes as "17" but not with a leading
// space or an exponent. Range is judged per target type: 9.3e18 lies above the int64_t limit of
// about 9.22e18 but below 2^64, so it is refused as signed and accepted as unsigned. The check has
// to precede the cast, because casting a double that does not fit the integer type is undefined
// behaviour.
TEST(QNJsonReader, NumbersBecomeIntegersOnlyWhenFiniteAndInRange) {
  struct Case {
    const char* text;
    std::optional<int64_t> integer;
    std::optional<uint64_t> unsignedInteger;
  } cases[] = {
      {"42", 42, 42},
      {"-1", -1, std::nullopt},
      {"2.9", 2, 2},
      {"\"17\"", 17, 17},
      {"\" 17\"", std::nullopt, std::nullopt},
      {"\"1e3\"", std::nullopt, std::nullopt},
      {"18446744073709551615", std::nullopt, 18446744073709551615u},
      {"9223372036854775807", 9223372036854775807, 9223372036854775807u},
      {"9.3e18", std::nullopt, 9300000000000000000u},
      {"1e300", std::nullopt, std::nullopt},
      {"-1e300", std::nullopt, std::nullopt},
      {"true", std::nullopt, std::nullopt},
      {"null", std::nullopt, std::nullopt},
      {"[1]", std::nullopt, std::nullopt},
      {"{\"a\":1}", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    json value = json::parse(c.text);
    EXPECT_EQ(QNJsonReader::integer(value), c.integer) << c.text;
    EXPECT_EQ(QNJsonReader::unsignedInteger(value), c.unsignedInteger) << c.text;
    json object = {{"k", value}};
    EXPECT_EQ(QNJsonReader::integer(object, "k"), c.integer) << c.text;
  }
  json object = {{"s", "text"}, {"n", 1.5}, {"o", json::object()}};
  EXPECT_EQ(QNJsonReader::string(object, "s"), "text");
  EXPECT_EQ(QNJsonReader::string(object, "n"), std::nullopt);
  EXPECT_EQ(QNJsonReader::number(object, "n"), 1.5);
  EXPECT_EQ(QNJsonReader::number(object, "s"), std::nullopt);
  EXPECT_NE(QNJsonReader::objectMember(object, "o"), nullptr);
  EXPECT_EQ(QNJsonReader::objectMember(object, "s"), nullptr);
  // A key looked up in an array or a bare string must give nothing; nlohmann's own at() with a key
  // throws on such values.
  EXPECT_EQ(QNJsonReader::member(json::array({1}), "s"), nullptr);
  EXPECT_EQ(QNJsonReader::string(json("s"), "s"), std::nullopt);
}

TEST_F(ZAVuzuvTest, RefreshReplyWhoseBodyIsNoTextIsBadData) {
  sdk_->setCurrentAccountId(42);
  QNKeychain(keychain_).storeToKeychainWithKey({{"refreshToken", "rt"}, {"refreshTokenExpire", 1}},
                                               sdk_->keychainKeyWithAccountId(42));
  http_->enqueue(raw(R"({"ret":{"code":0},"body":5})"));
  int successes = 0;
  std::optional<qkl::Error> error;
  sdk_->refreshTokenWithSuccessCallback([&] { ++successes; }, [&](const qkl::Error& e) { error = e; });
  run();
  EXPECT_EQ(successes, 0);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kQNSDKErrorBadData);
  // The result code was 0, so only the body was at fault, and one such reply must not cost the
  // account its stored token.
  EXPECT_EQ(QNKeychain(keychain_).dictionaryFromKeychainWithKey(sdk_->keychainKeyWithAccountId(42))->at("refreshToken"),
            "rt");
}

// A result code that is no integer in range cannot mean success; members of the wrong kind are
// absent.
TEST_F(ZAVuzuvTest, ResultCodeAndMessageAreReadByType) {
  // The code and message are compared only when the request fails, so in the succeeding rows they
  // are mere fillers. In a failing row, a message of nullopt means that userInfo has no "msg"
  // entry.
  struct Case {
    const char* reply;
    bool succeeds;
    int64_t code;
    std::optional<std::string> message;
  } cases[] = {
      {R"({"ret":{"code":1e300}})", false, kQNSDKErrorBadData, "Json数据解析错误"},
      {R"({"ret":{"code":-1e300,"msg":"x"}})", false, kQNSDKErrorBadData, "Json数据解析错误"},
      {R"({"ret":{"code":true}})", false, kQNSDKErrorBadData, "Json数据解析错误"},
      {R"({"ret":{"code":"7","msg":["not","text"]}})", false, 7, std::nullopt},
      {R"({"ret":{"code":3.0,"msg":"手机号不正确"}})", false, 3, "手机号不正确"},
      {R"({"ret":5,"body":[]})", true, 0, std::nullopt},
      {R"({"ret":{"msg":"ok"}})", true, 0, std::nullopt},
  };
  // "7" reads as 7 and 3.0 as 3, so those failures keep the service's code, whereas 1e300 and true
  // yield no integer and become kQNSDKErrorBadData. In the -1e300 row the reply's own "x" gives
  // way to the parse error's text. A ret that is no object, or has no code, counts as success.
  for (const Case& c : cases) {
    http_->enqueue(raw(c.reply));
    int successes = 0;
    std::optional<qkl::Error> error;
    sdk_->getSMSValidateCodeWithPhone("13800000000", [&] { ++successes; }, [&](const qkl::Error& e) { error = e; });
    run();
    EXPECT_EQ(successes, c.succeeds ? 1 : 0) << c.reply;
    ASSERT_EQ(error.has_value(), !c.succeeds) << c.reply;
    if (error) {
      EXPECT_EQ(error->code, c.code) << c.reply;
      auto message = error->userInfo.find("msg");
      EXPECT_EQ(message == error->userInfo.end() ? std::nullopt : std::optional<std::string>(message->second),
                c.message)
          << c.reply;
    }
  }
}

// The bad heads all run against one library whose policy stands at 2, so a value that slipped
// through would show. The last ping carries "1" as text and does change the policy, which proves
// that the head is read at all.
TEST_F(ZAVuzuvTest, RecordPolicyOutOfRangeChangesNothing) {
  for (const char* head : {R"({"report":-1e300})", R"({"report":1e300})", R"({"report":"x"})", R"({"report":null})",
                           R"([1])"}) {
    http_->enqueue(raw(std::string(R"({"ret":{"code":0},"head":)") + head + "}"));
    sdk_->ping();
    run();
    EXPECT_EQ(sdk_->uploadPolicy(), 2) << head;
  }
  http_->enqueue(raw(R"({"ret":{"code":0},"head":{"report":"1"}})"));
  sdk_->ping();
  run();
  EXPECT_EQ(sdk_->uploadPolicy(), 1);
}

TEST_F(ZAVuzuvTest, ClockOffsetOutOfReasonIsRefusedAndNeverStored) {
  constexpr double kStart = 1577836800;  // the fake clock's start
  // The offset is the reply's timestamp minus the clock: kStart + 100 gives 100, and nine years
  // back gives -283824000, still within kMaxTimeSpan. One second beyond the limit on either side
  // is refused, and so is "1577836900", which as a number would have meant an offset of 100.
  struct Case {
    json timestamp;
    std::optional<double> offset;  // none: refused
  } cases[] = {
      {1e300, std::nullopt},
      {-1e300, std::nullopt},
      {kStart + ZAVuzuv::kMaxTimeSpan + 1, std::nullopt},
      {kStart - ZAVuzuv::kMaxTimeSpan - 1, std::nullopt},
      {"1577836900", std::nullopt},
      {kStart + 100, 100},
      {kStart - 9 * 365 * 86400.0, -9 * 365 * 86400.0},
  };
  for (const Case& c : cases) {
    // A library loads the stored offset when it is made, so a value left by the previous case
    // would pass for this one's result.
    storedTimeSpan_.reset();
    // The records the earlier cases kept would be flushed at start, and that report could take
    // the reply meant for the ping.
    std::filesystem::remove(dir_ / "ZAVuzuv_Records.dat");
    auto sdk = make();
    http_->enqueue(reply(0, json{{"timestamp", c.timestamp}}));
    sdk->ping();
    run();
    EXPECT_EQ(storedTimeSpan_, c.offset) << c.timestamp;
    EXPECT_EQ(sdk->timeSpan(), c.offset.value_or(0)) << c.timestamp;
    EXPECT_EQ(sdk->requestTimestamp(), static_cast<int64_t>(kStart + c.offset.value_or(0))) << c.timestamp;
  }
}

TEST_F(ZAVuzuvTest, StoredClockOffsetOutOfReasonIsDiscardedAtLoad) {
  // NaN compares false with everything, so a check for "too large" alone would let it through, and
  // casting it or infinity to int64_t for the request timestamp is undefined. The limit itself is
  // accepted: -kMaxTimeSpan survives, kMaxTimeSpan + 1 becomes 0.
  struct Case {
    double stored;
    double loaded;
  } cases[] = {
      {1e300, 0},
      {-1e300, 0},
      {std::numeric_limits<double>::infinity(), 0},
      {std::numeric_limits<double>::quiet_NaN(), 0},
      {ZAVuzuv::kMaxTimeSpan + 1, 0},
      {-ZAVuzuv::kMaxTimeSpan, -ZAVuzuv::kMaxTimeSpan},
      {3600, 3600},
  };
  for (const Case& c : cases) {
    storedTimeSpan_ = c.stored;
    auto sdk = make();
    EXPECT_EQ(sdk->timeSpan(), c.loaded) << c.stored;
    EXPECT_EQ(sdk->requestTimestamp(), 1577836800 + static_cast<int64_t>(c.loaded)) << c.stored;
  }
}

// Bodies whose members have the wrong kind: ids that are no unsigned integer read as 0, texts that
// are no text as missing.
TEST_F(ZAVuzuvTest, ReplyBodyMembersAreReadByType) {
  struct Case {
    json accountId;
    uint64_t expected;
  } cases[] = {{json(-1), 0}, {json(1e300), 0}, {json("42"), 42}, {json::array({42}), 0}, {json(7.0), 7}};
  for (const Case& c : cases) {
    http_->enqueue(reply(0, json{{"accountId", c.accountId}}));
    // Being optional, it tells a callback that delivered the id 0 from one that never ran.
    std::optional<uint64_t> id;
    sdk_->registerWithPhone("13800000000", "nick", "pw", "1234", [&](uint64_t a) { id = a; }, nullptr);
    run();
    EXPECT_EQ(id, c.expected) << c.accountId;
  }

  // A sign-in whose second reply carries members of the wrong kind still signs in, with what it can read.
  http_->enqueue(reply(0, json{{"accountId", 9}}));
  // The order matters: the sign-in takes the account id from the first reply and the names and
  // tokens from this one.
  http_->enqueue(reply(0, json{{"nickName", 5}, {"onceToken", "once"}, {"refreshToken", json::object()}}));
  std::optional<LoginResp> resp;
  sdk_->loginWithAccountName("a", "pw", std::nullopt, std::nullopt, [&](const LoginResp& r) { resp = r; }, nullptr);
  run();
  ASSERT_TRUE(resp);
  EXPECT_EQ(resp->nickName, std::nullopt);
  EXPECT_EQ(resp->onceToken, "once");
  EXPECT_EQ(sdk_->currentAccountId(), 9u);

  // An authorised address that is no text is bad data.
  std::optional<qkl::Error> error;
  // The sign-in above brought no readable refresh token, so one is stored by hand for account 9,
  // which that sign-in made current.
  QNKeychain(keychain_).storeToKeychainWithKey({{"refreshToken", "rt"}}, sdk_->keychainKeyWithAccountId(9));
  http_->enqueue(reply(0, json{{"url", 5}}));
  sdk_->getAuthorizedUrlWithOriginalUrlStr("https://a.test/", nullptr, [&](const qkl::Error& e) { error = e; });
  run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, kQNSDKErrorBadData);
}

}  // namespace
