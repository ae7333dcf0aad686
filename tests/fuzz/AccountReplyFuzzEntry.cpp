/*
 * Runs one operation of the account library against two scripted HTTP replies, and traps if its
 * caller is answered more than once or the clock offset leaves a ten-year bound. Each input gets
 * its own library, HTTP client and in-memory keychain, while the main queue and the fake clock
 * live as long as the process. The queue is run until idle at each stage, down to the release of
 * the library, so that tasks of one input do not run during the next.
 */
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/VirtualMainQueue.h"
#include "fuzz/FuzzEntries.h"
#include "platform/Crypto.h"
#include "platform/FakeHttpClient.h"
#include "platform/Keychain.h"
#include "zavuzuv/Utilities/QNDataCoding.h"
#include "zavuzuv/Utilities/QNKeychain.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl::fuzz {
namespace {

// Shared by initApp and withBody; with different keys the library could not decipher the bodies
// built here.
constexpr const char* kAppKey = "0123456789abcdefghijklmnopqrstuvwxyz";
constexpr uint64_t kAccount = 42;
// In seconds: 10 * 365.25 * 86400 = 315,576,000.
constexpr double kTenYears = 10 * 365.25 * 86400;

// Bits of the input's second byte, combined freely: 5 means signed in with a failing first
// exchange. kTokenExpiresSoon matters only together with kSignedIn.
enum Flag : uint8_t {
  kSignedIn = 1,         // an account is current and has a token item
  kTokenExpiresSoon = 2,  // ... which expires within a day (the ping refreshes it)
  kFirstFails = 4,       // the first exchange fails in transport
  kFirst502 = 8,         // the first reply has status 502
  kSecondFails = 16,
  kSecond502 = 32,
  kHugeStoredOffset = 64,  // the clock offset kept by an earlier run is absurd
};

// The constructor installs the logger level, the main queue and the clock process-wide, which is
// why one instance serves every input.
struct World {
  std::shared_ptr<VirtualMainQueue> main = std::make_shared<VirtualMainQueue>();
  FakeClock clock;
  World() {
    resetLogging(spdlog::level::off);
    MainQueue::setCurrent(main);
    Clock::setCurrent(&clock);
  }
};

// Never deleted, so the queue and the clock registered as current stay valid until the process
// ends.
World& world() {
  static World* w = new World();
  return *w;
}

// Splits at the first three zero bytes and returns exactly four strings. Later zero bytes stay
// inside the fourth part and missing parts are empty: x, 0, y gives "x", "y", "", "".
std::vector<std::string> partsOf(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(1);
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0 && parts.size() < 4) {
      parts.emplace_back();
    } else {
      parts.back().push_back(static_cast<char>(data[i]));
    }
  }
  parts.resize(4);
  return parts;
}

std::string withBody(std::string reply, const std::string& plainBody) {
  std::optional<Bytes> cipher = QN3DESEncryptByKey(toBytes(plainBody), getQN3DESDataKeyFromStringKey(kAppKey));
  const std::string body = cipher ? qnBase64Encoding(*cipher) : std::string();
  // The search resumes behind the inserted body, so inserted text is not scanned again. If
  // enciphering failed, the body is empty and each mark is simply removed.
  for (size_t at = reply.find("@B"); at != std::string::npos; at = reply.find("@B", at + body.size())) {
    reply.replace(at, 2, body);
  }
  return reply;
}

// A transport failure takes precedence over the 502. The parity of the text's length picks the
// error: odd gives the untrusted certificate, even the timeout.
FakeHttpClient::Reply replyOf(const std::string& text, bool fails, bool gateway) {
  if (fails) return FakeHttpClient::failure(text.size() % 2 ? kURLErrorServerCertificateUntrusted : kURLErrorTimedOut);
  return FakeHttpClient::reply(gateway ? 502 : 200, text);
}

}  // namespace

// Returns the number of callbacks that ran, or 0 for input too short to hold the two control
// bytes.
int fuzzAccountReply(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  World& w = world();
  // Gives 0 to 11; 11 lands in the default branch, which calls the parsing methods directly
  // instead of sending a request.
  const uint8_t operation = data[0] % 12;
  const uint8_t flags = data[1];
  std::vector<std::string> parts = partsOf(data + 2, size - 2);

  auto http = std::make_shared<FakeHttpClient>();
  auto keychain = std::make_shared<MemoryKeychain>();
  ZAVuzuv::Config config;
  config.accountBaseUrl = "https://account.test/Login/";
  config.recordsFile = "/nonexistent-qkl-fuzz/ZAVuzuv_Records.dat";
  ZAVuzuv::Environment environment;
  environment.http = http;
  environment.keychain = std::make_shared<QNKeychain>(keychain);
  environment.loadTimeSpan = [flags]() -> std::optional<double> {
    return (flags & kHugeStoredOffset) ? std::optional<double>(1e300) : std::nullopt;
  };
  // New offsets are dropped, so one input cannot influence the next through them.
  environment.storeTimeSpan = [](double) {};
  environment.callbackQueue = w.main.get();
  environment.hardwareModel = "x86_64";
  environment.systemVersion = "6.1.0";

  // The keychain of an earlier run.
  QNKeychain items(keychain);
  // This wrapper and the library's own share one MemoryKeychain, so the items must be written
  // before the library is created for it to find them.
  if (flags & kSignedIn) {
    double now = std::chrono::duration<double>(w.clock.now().time_since_epoch()).count();
    items.storeToKeychainWithKey({{"quarnetSDKCurrentAccountId", kAccount}}, "quarnetSDKCurrentAccountId");
    items.storeToKeychainWithKey({{"refreshToken", "token-1"},
                                  {"refreshTokenExpire", now + ((flags & kTokenExpiresSoon) ? 86400 : 30 * 86400)}},
                                 std::string(QNSDKDomain) + "_keychain_" + std::to_string(kAccount));
  }

  auto sdk = ZAVuzuv::create(config, environment);
  sdk->initApp("app-1", kAppKey);
  sdk->setUploadPolicy(99);  // records are made but not kept
  sdk->setNetworkStatus(1);
  http->enqueue(replyOf(withBody(parts[0], parts[1]), flags & kFirstFails, flags & kFirst502));
  http->enqueue(replyOf(withBody(parts[2], parts[3]), flags & kSecondFails, flags & kSecond502));

  // Success and failure callbacks share this counter, so an operation that reports both counts 2
  // and traps.
  int callbacks = 0;
  auto failure = [&callbacks](const Error&) { ++callbacks; };
  auto done = [&callbacks] { ++callbacks; };
  switch (operation) {
    case 0:
      sdk->loginWithAccountName("name", "secret", std::string("s"), std::string("c"),
                                [&callbacks](const LoginResp&) { ++callbacks; }, failure);
      break;
    case 1:
      sdk->getValidationCodeWithSession(std::string("s"),
                                        [&callbacks](const std::string&, const Bytes&) { ++callbacks; }, failure);
      break;
    case 2: sdk->getSMSValidateCodeWithPhone("13800000000", done, failure); break;
    case 3:
      sdk->registerWithPhone("13800000000", "nick", "secret", "1234", [&callbacks](uint64_t) { ++callbacks; }, failure);
      break;
    case 4:
      sdk->registerWithAccountName("name", "nick", "secret", "s", "c", [&callbacks](uint64_t) { ++callbacks; },
                                   failure);
      break;
    case 5: sdk->changePasswordWithOldPassword("old", "new", std::nullopt, std::nullopt, done, failure); break;
    case 6:
      sdk->getAuthorizedUrlWithOriginalUrlStr("https://web.test/a", [&callbacks](const std::string&) { ++callbacks; },
                                              failure);
      break;
    case 7: sdk->resetPasswordWithPhone("13800000000", "new", "1234", done, failure); break;
    case 8: sdk->refreshTokenWithSuccessCallback(done, failure); break;
    case 9: sdk->ping(); break;
    case 10: sdk->logout(); break;
    default: {
      // Parses without exceptions: malformed text gives a discarded value, which is not an object,
      // and the calls below are skipped.
      ZAVuzuv::Dictionary reply = ZAVuzuv::Dictionary::parse(parts[0], nullptr, false);
      if (reply.is_object()) {
        (void)sdk->errorFromResponseResult(reply);
        if (reply.contains("head")) sdk->dealUploadPolicyWithResponseHead(reply["head"]);
      }
      (void)sdk->parseBodyJson(parts[1]);
      break;
    }
  }
  w.main->runUntilIdle();
  // Work on the record queue may post back to the main queue, hence the second run after it.
  sdk->waitForRecordQueue();
  w.main->runUntilIdle();
  // Every outcome reaches the caller at most once.
  if (callbacks > 1) __builtin_trap();
  // The clock offset stays within reason, so request timestamps never overflow.
  if (!(std::fabs(sdk->timeSpan()) <= kTenYears)) __builtin_trap();
  (void)sdk->requestTimestamp();

  // Closes open exchanges before the library goes away. The callbacks hold a reference to the
  // local counter, so the remaining tasks have to run before this function returns.
  http->cancelAll();
  w.main->runUntilIdle();
  sdk.reset();
  w.main->runUntilIdle();
  return callbacks;
}

}  // namespace qkl::fuzz
