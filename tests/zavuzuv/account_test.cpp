/*
 * Drives the account operations end to end: a test queues scripted replies, calls an operation,
 * runs the virtual main queue and then reads back the recorded requests, the callbacks and the
 * usage records. Queued replies are used up in order, so a full sign-in needs two, one for the
 * account id and one for the login itself. Outcomes that travel over the main queue show up only
 * after run(). Password proofs are checked with MD5 and 3DES taken directly from OpenSSL, so a
 * mistake in the library's own helpers cannot hide itself by being made on both sides.
 */
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/md5.h>

#include <cctype>

#include "ZAVuzuvFixture.h"

namespace {

using json = nlohmann::json;

// MD5 in upper-case hex and 3DES-ECB deciphering straight from OpenSSL, independent of the
// library's own helpers.
std::string upperMd5(const std::string& text) {
  unsigned char digest[16];
  unsigned int length = 0;
  EVP_Digest(text.data(), text.size(), digest, &length, EVP_md5(), nullptr);
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The high half of each byte comes first: 0xAB appends hex[10] and hex[11], "AB". Sixteen bytes
  // make 32 digits.
  for (unsigned char byte : digest) {
    out += hex[byte >> 4];
    out += hex[byte & 15];
  }
  return out;
}

// Undoes the base64 and then the 3DES-ECB layer. An empty result means the padding check failed,
// which is how a wrong key normally shows. The text must hold at least two characters, because the
// '=' count starts at end() - 2, and key24 must hold at least 24 bytes, because the cipher reads
// them through a bare pointer.
std::string decipherProof(const std::string& proofBase64, const std::string& key24) {
  std::string cipher(proofBase64.size(), '\0');
  int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(cipher.data()),
                               reinterpret_cast<const unsigned char*>(proofBase64.data()),
                               static_cast<int>(proofBase64.size()));
  // EVP_DecodeBlock counts padding as decoded zero bytes: "YWI=" reports 3 although only 2 are
  // real. Without the subtraction the length would not be a whole number of 8-byte blocks and the
  // final step would fail.
  length -= static_cast<int>(std::count(proofBase64.end() - 2, proofBase64.end(), '='));
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  EVP_DecryptInit_ex(context, EVP_des_ede3_ecb(), nullptr, reinterpret_cast<const unsigned char*>(key24.data()), nullptr);
  // One spare block, because EVP_DecryptUpdate may need room for a block beyond its input length.
  std::string plain(static_cast<size_t>(length) + 8, '\0');
  int written = 0, finalWritten = 0;
  EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &written,
                    reinterpret_cast<const unsigned char*>(cipher.data()), length);
  // With padding on, the update step holds back the last block. This call writes it after the
  // bytes already written, checks its padding and strips it, so the text's length is the sum of
  // both counts.
  int ok = EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + written, &finalWritten);
  EVP_CIPHER_CTX_free(context);
  return ok == 1 ? plain.substr(0, static_cast<size_t>(written + finalWritten)) : std::string();
}

// The second step's successful reply. It carries no accountId, so the id in the LoginResp has to
// come from the first step. The expiry is a point in time in seconds since 1970, not a duration.
const json kLoginBody = {{"nickName", "王老师"},
                         {"avatar", "https://img.test/a.png"},
                         {"onceToken", "once-1"},
                         {"refreshToken", "refresh-1"},
                         {"refreshTokenExpire", 1600000000}};

TEST_F(ZAVuzuvTest, LoginTradesTheNameForAnIdThenProvesThePassword) {
  http_->enqueue(reply(0, json{{"accountId", 12}}));
  http_->enqueue(reply(0, kLoginBody));
  std::optional<LoginResp> resp;
  bool storedBeforeSuccess = false;
  uint64_t identifier = sdk_->loginWithAccountName(
      "teacher", "pass123", std::nullopt, std::nullopt,
      [&](const LoginResp& r) {
        resp = r;
        // Sampled inside the callback: the caller must find the account current, and both its id
        // and its token entry in the keychain, by the time it hears of success. Checking after
        // run() would not prove that order.
        storedBeforeSuccess = sdk_->currentAccountId() == 12 &&
                              keychain_->dataForItem("", "quarnetSDKCurrentAccountId") &&
                              keychain_->dataForItem("", sdk_->keychainKeyWithAccountId(12));
      },
      [&](const qkl::Error& e) { ADD_FAILURE() << e.code << " " << e.reason; });
  // The caller gets the identifier of the first request, which stands for the whole sign-in when
  // it is cancelled later.
  EXPECT_EQ(identifier, requests().at(0).identifier);
  run();

  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(urlOf(0), "https://account.test/Login/getAccountId");
  // The account id is what this request asks for, so its head cannot name one yet; the second
  // request's head does.
  EXPECT_FALSE(frameOf(0)["head"].contains("accountId"));
  json first = bodyOf(0);
  EXPECT_EQ(first["accountName"], "teacher");
  EXPECT_EQ(first["nonce"].get<std::string>().size(), 32u);
  EXPECT_EQ(first["timestamp"], 1577836800) << "no clock offset yet: the device time in whole seconds";

  EXPECT_EQ(urlOf(1), "https://account.test/Login/login");
  EXPECT_EQ(frameOf(1)["head"]["accountId"], 12);
  json second = bodyOf(1);
  EXPECT_EQ(second["accountId"], 12);
  EXPECT_FALSE(second.contains("validateSession"));
  EXPECT_FALSE(second.dump().find("pass123") != std::string::npos);
  EXPECT_FALSE(second.dump().find(upperMd5("pass123")) != std::string::npos) << "not even the digest travels";

  // The key is the first 24 digits of MD5(MD5(password) + "12"): a 34-character text.
  std::string keyText = upperMd5(upperMd5("pass123") + "12").substr(0, 24);
  std::string claim = decipherProof(second["pwd"].get<std::string>(), keyText);
  ASSERT_FALSE(claim.empty()) << "the proof deciphers under the independently derived key";
  json parsedClaim = json::parse(claim);
  EXPECT_EQ(parsedClaim["accountId"], 12);
  // The claim inside the proof repeats the outer timestamp and nonce, which ties the proof to this
  // one request.
  EXPECT_EQ(parsedClaim["timestamp"], second["timestamp"]);
  EXPECT_EQ(parsedClaim["nonce"], second["nonce"]);

  ASSERT_TRUE(resp);
  EXPECT_TRUE(storedBeforeSuccess);
  EXPECT_EQ(resp->accountId, 12u);
  EXPECT_EQ(resp->nickName, "王老师");
  EXPECT_EQ(resp->avatarUrl, "https://img.test/a.png");
  EXPECT_EQ(resp->onceToken, "once-1");

  // The new account and its token survive a restart.
  auto again = make();
  // The second library shares only the keychain and files with the first, so the id must have been
  // read back from storage.
  EXPECT_EQ(again->currentAccountId(), 12u);
  std::optional<qkl::Error> error;
  // The expiry is 1600000000, so at 1599999000 exactly 1000 seconds remain.
  clock_.set(std::chrono::system_clock::time_point(std::chrono::seconds(1599999000)));
  EXPECT_EQ(again->getTokenRemainingTimeWithError(&error), 1000);
  EXPECT_FALSE(error);
}

// ECB gives equal output for equal input, so only the nonce makes these two proofs differ. The id
// is above the signed 64-bit maximum of 9223372036854775807, so it must stay unsigned both in the
// key text and in the claim's JSON.
TEST_F(ZAVuzuvTest, ProofsDifferPerRequestButShareTheKey) {
  std::string a = ZAVuzuv::passwordProof("pw", 12345678901234567890ull, 100, "n1");
  std::string b = ZAVuzuv::passwordProof("pw", 12345678901234567890ull, 100, "n2");
  EXPECT_NE(a, b);
  std::string keyText = upperMd5(upperMd5("pw") + "12345678901234567890").substr(0, 24);
  EXPECT_EQ(json::parse(decipherProof(b, keyText))["nonce"], "n2");
  EXPECT_EQ(json::parse(decipherProof(a, keyText))["accountId"], 12345678901234567890ull);
}

TEST_F(ZAVuzuvTest, LoginEndsAfterTheFirstStepOnFailure) {
  struct Case {
    const char* name;
    qkl::FakeHttpClient::Reply reply;
    int64_t code;
    // A refusal by the service counts as an ordinary "report", a reply that cannot be used as an
    // "error", and a transport failure as a "netError".
    const char* recordType;
  } cases[] = {
      {"unknown account", reply(20, std::nullopt, "帐号不存在"), 20, "report"},
      {"no id in body", reply(0, json{{"other", 1}}), 15, "error"},
      {"unreadable body", reply(0), 15, "error"},
      {"transport", qkl::FakeHttpClient::failure(qkl::kURLErrorTimedOut), qkl::kURLErrorTimedOut, "netError"},
  };
  for (const Case& c : cases) {
    // Requests pile up over the cases, so each case is measured against the count before it.
    size_t before = requests().size();
    http_->enqueue(c.reply);
    std::vector<qkl::Error> errors;
    sdk_->loginWithAccountName("nobody", "pw", std::nullopt, std::nullopt,
                               [&](const LoginResp&) { ADD_FAILURE() << c.name; },
                               [&](const qkl::Error& e) { errors.push_back(e); });
    run();
    EXPECT_EQ(requests().size(), before + 1) << c.name << ": no second request";
    ASSERT_EQ(errors.size(), 1u) << c.name;
    EXPECT_EQ(errors[0].code, c.code) << c.name;
    // The newest record is last. Its account field is 0, because none of these sign-ins got as far
    // as an account.
    std::string record = sdk_->records().back();
    EXPECT_NE(record.find(std::string("|") + c.recordType + "|0|login|"), std::string::npos) << c.name << ": " << record;
  }
  EXPECT_EQ(sdk_->currentAccountId(), 0u);
}

TEST_F(ZAVuzuvTest, PictureSessionAndCodeTravelOnlyTogether) {
  struct Case {
    std::optional<std::string> session, code;
    // Presence decides, not content: two empty strings are still sent, while one value without the
    // other drops both.
    bool sent;
  } cases[] = {{"s", "c", true}, {"s", std::nullopt, false}, {std::nullopt, "c", false}, {"", "", true}};
  for (const Case& c : cases) {
    http_->enqueue(reply(0, json{{"accountId", 5}}));
    // A refusal is enough here, since only the sent bodies are examined.
    http_->enqueue(reply(2, std::nullopt, "验证码错误"));
    sdk_->loginWithAccountName("a", "pw", c.session, c.code, nullptr, nullptr);
    run();
    // Each case adds two requests, so the last is the login step and the one before it the id
    // lookup.
    json second = bodyOf(requests().size() - 1);
    EXPECT_EQ(second.contains("validateSession"), c.sent);
    EXPECT_EQ(second.contains("validateCode"), c.sent);
    EXPECT_FALSE(bodyOf(requests().size() - 2).contains("validateSession")) << "never in the first step";
  }
}

TEST_F(ZAVuzuvTest, CancellingALoginStopsItsSecondStep) {
  // Cancelled while the second request runs: both requests are looked up, the second one ends.
  http_->enqueue(reply(0, json{{"accountId", 5}}));
  std::vector<qkl::Error> errors;
  uint64_t id = sdk_->loginWithAccountName("a", "pw", std::nullopt, std::nullopt, nullptr,
                                           [&](const qkl::Error& e) { errors.push_back(e); });
  // Only one reply is queued, so this run handles the first step and leaves the second request
  // waiting.
  run();
  ASSERT_EQ(requests().size(), 2u);
  ASSERT_EQ(http_->pendingCount(), 1u);
  // The id belongs to the first request, which is already finished, yet cancelling it must reach
  // the second.
  sdk_->cancelDataTaskWithIdentifier(id);
  // Draining the record queue before run() keeps the result from depending on how far the
  // cancellation has got.
  sdk_->waitForRecordQueue();
  run();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, qkl::kURLErrorCancelled);
  EXPECT_EQ(http_->pendingCount(), 0u);
  EXPECT_NE(sdk_->records().back().find("|netError|0|login|"), std::string::npos);

  // Cancelled after the first reply arrived but before it was handled: no second request at all.
  errors.clear();
  http_->enqueue(reply(0, json{{"accountId", 6}}));
  id = sdk_->loginWithAccountName("b", "pw", std::nullopt, std::nullopt, nullptr,
                                  [&](const qkl::Error& e) { errors.push_back(e); });
  sdk_->cancelDataTaskWithIdentifier(id);
  sdk_->waitForRecordQueue();
  run();
  // Two requests from the first half of the test plus this sign-in's id lookup.
  EXPECT_EQ(requests().size(), 3u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].code, qkl::kURLErrorCancelled);

  // After the login ended, cancelling finds nothing and ends nothing else.
  ZAVuzuv::DataTask other = sdk_->getSMSValidateCodeWithPhone("1", nullptr, nullptr);
  sdk_->cancelDataTaskWithIdentifier(id);
  sdk_->waitForRecordQueue();
  // The unrelated call must still be listed after the cancel with the outdated id.
  EXPECT_EQ(sdk_->dataTasks().size(), 1u);
  other->cancel();
}

TEST_F(ZAVuzuvTest, OperationsNeedingAnAccountRefuseBeforeSending) {
  std::optional<qkl::Error> error;
  // The two refusals differ in timing: a missing account is reported through the main queue, a
  // missing token before the call returns. Both return a null task and send nothing.
  EXPECT_EQ(sdk_->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, nullptr,
                                                [&](const qkl::Error& e) { error = e; }),
            nullptr);
  EXPECT_FALSE(error) << "delivered later, on the main queue";
  run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 12);
  EXPECT_EQ(error->userInfo.at("msg"), "当前帐号不存在");

  // With an account set but no token stored, the next call gets past the account check and fails
  // on the token.
  sdk_->setCurrentAccountId(9);
  error.reset();
  EXPECT_EQ(sdk_->getAuthorizedUrlWithOriginalUrlStr("https://x.test", nullptr, [&](const qkl::Error& e) { error = e; }),
            nullptr);
  ASSERT_TRUE(error) << "reported before returning";
  EXPECT_EQ(error->code, 14);
  EXPECT_EQ(error->userInfo.at("msg"), "token of accountId not exist");
  EXPECT_TRUE(requests().empty());
}

TEST_F(ZAVuzuvTest, AccountOperationsSendTheirBodies) {
  sdk_->setCurrentAccountId(9);
  // Writes the token straight into the shared store under the library's own key, which saves a
  // scripted sign-in. The expiry lies well after the fake clock's 1577836800.
  QNKeychain(keychain_).storeToKeychainWithKey({{"refreshToken", "rt-9"}, {"refreshTokenExpire", 2000000000}},
                                               sdk_->keychainKeyWithAccountId(9));
  // Successes and failures share one list, so the comparison below also checks their order.
  std::vector<std::string> outcomes;
  auto failed = [&](const qkl::Error& e) { outcomes.push_back("error " + std::to_string(e.code)); };

  // Twelve base64 characters with one '=' decode to 8 bytes, the size expected in the outcome.
  http_->enqueue(reply(0, json{{"validateSession", "s2"}, {"validatePic", "iVBORw0KGgo="}}));
  sdk_->getValidationCodeWithSession("", [&](const std::string& s, const qkl::Bytes& p) {
    outcomes.push_back("picture " + s + " " + std::to_string(p.size()));
  }, failed);
  http_->enqueue(reply(0, json{{"accountId", 77}}));
  sdk_->registerWithPhone("138", "小明", "pw", "1234", [&](uint64_t id) { outcomes.push_back("registered " + std::to_string(id)); }, failed);
  // A registration reply without an id still succeeds and reports 0, whereas an address reply
  // without a body, further down, ends in error 15.
  http_->enqueue(reply(0, json{{"other", 1}}));
  sdk_->registerWithAccountName("ming", "小明", "pw", "s2", "abcd", [&](uint64_t id) { outcomes.push_back("registered " + std::to_string(id)); }, failed);
  http_->enqueue(reply(0));
  sdk_->changePasswordWithOldPassword("old", "new", "s", "c", [&] { outcomes.push_back("changed"); }, failed);
  http_->enqueue(reply(0, json{{"url", "https://x.test/?ticket=1"}}));
  sdk_->getAuthorizedUrlWithOriginalUrlStr("https://x.test", [&](const std::string& u) { outcomes.push_back(u); }, failed);
  http_->enqueue(reply(0));
  sdk_->getAuthorizedUrlWithOriginalUrlStr("https://x.test", [&](const std::string& u) { outcomes.push_back(u); }, failed);
  http_->enqueue(reply(0));
  sdk_->resetPasswordWithPhone("138", "new", "5678", [&] { outcomes.push_back("reset"); }, failed);
  run();

  EXPECT_EQ(outcomes, (std::vector<std::string>{"picture s2 8", "registered 77", "registered 0", "changed",
                                                "https://x.test/?ticket=1", "error 15", "reset"}));
  // Requests are numbered in call order, so an added or moved call shifts the indexes below.
  EXPECT_EQ(frameOf(0)["body"], "") << "an empty picture session sends no body";
  EXPECT_EQ(bodyOf(1)["newPwd"], upperMd5("pw"));
  EXPECT_EQ(bodyOf(1)["mobilePhone"], "138");
  EXPECT_EQ(bodyOf(1)["validateCode"], "1234");
  EXPECT_EQ(bodyOf(2)["validateSession"], "s2");
  EXPECT_EQ(urlOf(3), "https://account.test/Login/changePwd");
  EXPECT_EQ(frameOf(3)["head"]["accountId"], 9);
  json change = bodyOf(3);
  EXPECT_EQ(change["newPwd"], upperMd5("new"));
  // The old password never appears itself; it only goes into the key, together with account id 9.
  std::string claim = decipherProof(change["pwd"], upperMd5(upperMd5("old") + "9").substr(0, 24));
  EXPECT_EQ(json::parse(claim)["nonce"], change["nonce"]);
  // The whole body is compared, so an extra field would fail too.
  EXPECT_EQ(bodyOf(4), json({{"url", "https://x.test"}, {"refreshToken", "rt-9"}}));
  EXPECT_EQ(bodyOf(6)["newPwd"], upperMd5("new"));
  EXPECT_EQ(urlOf(6), "https://account.test/Login/resetPwd");
}

}  // namespace
