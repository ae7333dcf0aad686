// The request frame of the account library: building and sending frames, reading replies, and
// turning failures into the library's errors and records.

#include <sys/random.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/SerialQueue.h"
#include "platform/Crypto.h"
#include "zavuzuv/ZAVuzuv.h"
#include "zavuzuv/Utilities/QNDataCoding.h"
#include "zavuzuv/Utilities/QNJsonReader.h"
#include "zavuzuv/Utilities/QNURLSession.h"

namespace {

// Holds 62 characters: 26 lower case, 26 upper case and 10 digits. getRandomStringWithLength()
// derives its rejection limit from this size.
constexpr std::string_view kNonceAlphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

}  // namespace

// Wraps a request as a JSON object with a readable head and a body that is encrypted with the app
// key and then Base64 encoded. A missing or empty body becomes an empty string. parseBodyJson()
// undoes the same steps for replies.
qkl::Bytes ZAVuzuv::getRequestDataWithAccountId(int64_t accountId, const std::optional<qkl::Bytes>& body) const {
  const std::string key = appKey();
  // The head stops at the first missing value, as the service reads it in this order.
  const std::pair<const char*, nlohmann::json> members[] = {
      {"appId", appId()},           {"v", 1},
      {"deviceType", 2},            {"brand", "Apple"},
      {"model", hardwareModel_},    {"systemVersion", systemVersion_},
      {"uuid", getUniqueUUID()},
  };
  nlohmann::json head = nlohmann::json::object();
  for (const auto& [name, value] : members) {
    // Numbers never stop the loop, empty strings do. With an empty hardwareModel_ the head ends
    // after brand, so systemVersion and uuid are left out even if they are known.
    if (value.is_string() && value.get<std::string>().empty()) break;
    head[name] = value;
  }
  // Added after the loop, so a head cut short still names the account; 0 means that no account is
  // involved.
  if (accountId != 0) head["accountId"] = accountId;

  std::string bodyText;
  if (body && !body->empty()) {
    std::optional<qkl::Bytes> cipher = QN3DESEncryptByKey(*body, getQN3DESDataKeyFromStringKey(key));
    if (cipher) bodyText = qnBase64Encoding(*cipher);
  }
  return qkl::toBytes(nlohmann::json{{"head", head}, {"body", bodyText}}.dump());
}

// Takes mutex_, so it must not be called with that lock held. The debug address is tested first
// and therefore also receives reports: "report" becomes the debug base followed by
// "/Login/report".
std::string ZAVuzuv::getUrlWithSuffix(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  if (isDebugMode_ && !debugBaseUrlStr_.empty()) return debugBaseUrlStr_ + "/Login/" + name;
  if (name == "report") return config_.reportBaseUrl + name;
  return config_.accountBaseUrl + name;
}

// Returns nullopt for a length below 1, otherwise exactly length characters.
std::optional<std::string> ZAVuzuv::getRandomStringWithLength(int64_t length) {
  if (length < 1) return std::nullopt;
  // Bytes from the system's cryptographic generator; those at or above the largest multiple of the
  // alphabet's size are drawn again, so every character is equally likely.
  constexpr unsigned kLimit = 256 - 256 % kNonceAlphabet.size();
  std::string text;
  text.reserve(static_cast<size_t>(length));
  unsigned char pool[64];
  // With 62 characters the limit is 256 - 8 = 248. Byte 247 gives index 247 % 62 = 61, the last
  // digit, while byte 250 is dropped. Dropped bytes can leave the text short, hence the loop
  // around the refill.
  while (text.size() < static_cast<size_t>(length)) {
    ssize_t got = ::getrandom(pool, sizeof(pool), 0);
    if (got < 0) {
      // A signal interrupted the call before any bytes arrived, so it is simply repeated.
      if (errno == EINTR) continue;
      // A request must never go out with a guessable nonce.
      QKL_LOG_ERROR("<Error> no random bytes from the system: {}", std::strerror(errno));
      std::abort();
    }
    for (ssize_t i = 0; i < got && text.size() < static_cast<size_t>(length); ++i) {
      if (pool[i] < kLimit) text.push_back(kNonceAlphabet[pool[i] % kNonceAlphabet.size()]);
    }
  }
  return text;
}

// Whole seconds on the device clock corrected by timeSpan(). The sum is taken before rounding
// down, so the fractions count: 100.7 with a span of -0.9 gives 99.8 and thus 99.
int64_t ZAVuzuv::requestTimestamp() const {
  double now = std::chrono::duration<double>(qkl::Clock::current().now().time_since_epoch()).count();
  return static_cast<int64_t>(std::floor(now + timeSpan()));
}

// Decodes the Base64 text, decrypts it with the app key and parses the JSON. Failure at any stage
// gives nullopt without saying which, and so does valid JSON that is not an object.
std::optional<ZAVuzuv::Dictionary> ZAVuzuv::parseBodyJson(const std::string& body) const {
  if (body.empty()) return std::nullopt;
  qkl::Bytes cipher = qnDataWithBase64EncodedString(body);
  if (cipher.empty()) return std::nullopt;
  std::optional<qkl::Bytes> plain = QN3DESDecryptByKey(cipher, getQN3DESDataKeyFromStringKey(appKey()));
  if (!plain) return std::nullopt;
  Dictionary parsed = Dictionary::parse(plain->begin(), plain->end(), nullptr, false);
  if (!parsed.is_object()) return std::nullopt;
  return parsed;
}

// Reads the result object of a reply. Nullopt means that there was none or it was empty; a
// returned error may still carry code 0, so callers must compare the code and not just test for a
// value.
std::optional<qkl::Error> ZAVuzuv::errorFromResponseResult(const Dictionary& reply) const {
  const Dictionary* ret = QNJsonReader::objectMember(reply, "ret");
  if (ret == nullptr || ret->empty()) return std::nullopt;
  qkl::Error error{QNSDKDomain, 0, "", {}};
  // A missing code keeps the 0 set above and counts as success, unlike a code that is present but
  // unreadable.
  if (QNJsonReader::member(*ret, "code") != nullptr) {
    std::optional<int64_t> code = QNJsonReader::integer(*ret, "code");
    // A result code that is no integer cannot mean success: the reply is refused as unreadable.
    if (!code) return jsonBadDataFormatError();
    error.code = *code;
  }
  if (std::optional<std::string> msg = QNJsonReader::string(*ret, "msg")) {
    error.reason = *msg;
    error.userInfo[kQNSDKMessageKey] = *msg;
  }
  // For these two codes the refusal brings a new picture challenge in its encrypted body. It is
  // passed on in userInfo so the caller can show it without another request; parts that cannot be
  // read are left out.
  if (error.code == kQNSDKErrorNeedPictureCode || error.code == kQNSDKErrorWrongPictureCode) {
    std::optional<Dictionary> body = parseBodyJson(QNJsonReader::string(reply, "body").value_or(""));
    if (body) {
      if (std::optional<std::string> session = QNJsonReader::string(*body, "validateSession")) {
        error.userInfo[kQNSDKValidateSessionKey] = *session;
      }
      if (std::optional<std::string> picture = QNJsonReader::string(*body, "validatePic")) {
        if (auto bytes = qkl::base64Decode(*picture)) error.userInfo[kQNSDKValidatePicKey] = qkl::toString(*bytes);
      }
    }
  }
  return error;
}

// Passes a failure on through deliver(); an empty callback is ignored. An untrusted certificate is
// reported as a clock error, since a wrong device clock makes valid certificates look expired or
// not yet valid.
void ZAVuzuv::processError(ErrorCallback callback, qkl::Error error) const {
  if (!callback) return;
  if (error.code == qkl::kURLErrorServerCertificateUntrusted) {
    error = QNSDKError(kQNSDKErrorClock, "要建立安全连接，您的时钟设置必须正确");
  }
  // Failing needs nothing of the library: the failure arrives even once the library is gone.
  ErrorCallback lost = [callback, error](const qkl::Error&) { callback(error); };
  // The fallback built above has its own copies, because the callback and the error are moved away
  // here.
  deliver([callback = std::move(callback), error = std::move(error)] { callback(error); }, std::move(lost));
}

qkl::Error ZAVuzuv::currentAccountNotExistError() { return QNSDKError(kQNSDKErrorNoCurrentAccount, "当前帐号不存在"); }

qkl::Error ZAVuzuv::jsonBadDataFormatError() { return QNSDKError(kQNSDKErrorBadData, "Json数据解析错误"); }

void ZAVuzuv::dealUploadPolicyWithResponseHead(const Dictionary& head) {
  // A policy that is no integer in range changes nothing.
  if (std::optional<int64_t> policy = QNJsonReader::integer(head, "report")) setUploadPolicy(*policy);
}

// Sorts a reply into network error, unreadable data, refusal by the service or success, and
// uploads one record in each case. The business step runs for result code 0 alone and
// synchronously, which sendCommon() relies on.
void ZAVuzuv::handleRequestWithResponseData(const qkl::Bytes& data, const std::optional<qkl::Error>& error,
                                            const std::string& apiName, double consumeMs, ErrorCallback failure,
                                            std::function<void()> business) {
  if (error) {
    processError(failure, *error);
    uploadRecords({errorRecordWithType("netError", apiName, error)});
    return;
  }
  Dictionary reply = Dictionary::parse(data.begin(), data.end(), nullptr, false);
  if (!reply.is_object()) {
    processError(failure, jsonBadDataFormatError());
    uploadRecords({errorRecordWithType("error", apiName, jsonBadDataFormatError())});
    return;
  }
  int64_t code = 0;
  if (std::optional<qkl::Error> refused = errorFromResponseResult(reply)) {
    code = refused->code;
    if (code != 0) processError(failure, *refused);
  }
  if (code == 0 && business) business();
  uploadRecords({apiRecordWithApiName(apiName, code, consumeMs)});
}

// Cancels a request by the identifier its caller received. For a sign-in that is the first
// request's, so the second one is looked up in dependence_.
void ZAVuzuv::cancelDataTaskWithIdentifier(uint64_t identifier) {
  recordQueue_->post([self = this, identifier] {
    QKL_LOG_INFO("<Info> cancel dataTask with task identifier: {} and its dependence TaskIdentifier", identifier);
    std::vector<DataTask> tasks = self->dataTasks();
    // Stays 0 when no second request is linked, which the loop below reads as none.
    uint64_t dependent = 0;
    {
      std::lock_guard<std::mutex> lock(self->mutex_);
      auto entry = self->dependence_.find(identifier);
      if (entry != self->dependence_.end()) {
        dependent = entry->second;
        self->dependence_.erase(entry);
      } else if (self->activeLogins_.count(identifier) != 0) {
        // The first step has answered but the second has not been sent yet: stop it from starting.
        self->cancelledLogins_.insert(identifier);
      }
    }
    for (const DataTask& task : tasks) {
      if (task->identifier() == identifier || (dependent >= 1 && task->identifier() == dependent)) task->cancel();
    }
  });
}

std::vector<ZAVuzuv::DataTask> ZAVuzuv::dataTasks() const { return session_->dataTasks(); }

// Builds the frame and sends it without looking at the reply; the completion gets the raw data.
// The sign-in uses it directly because it records its outcome across two requests, the other calls
// go through sendCommon().
ZAVuzuv::DataTask ZAVuzuv::send(const std::string& apiName, int64_t headAccountId,
                                const std::optional<Dictionary>& body,
                                std::function<void(qkl::Bytes, std::optional<qkl::Error>)> completion) {
  std::optional<qkl::Bytes> bodyBytes;
  if (body) bodyBytes = qkl::toBytes(body->dump());
  return session_->sendHttpsRequestWithBody(getRequestDataWithAccountId(headAccountId, bodyBytes),
                                            getUrlWithSuffix(apiName), std::move(completion));
}

// Sends a request and routes its reply through handleRequestWithResponseData(), leaving to
// business just the successful reply.
ZAVuzuv::DataTask ZAVuzuv::sendCommon(const std::string& apiName, int64_t headAccountId,
                                      const std::optional<Dictionary>& body, ErrorCallback failure,
                                      std::function<void(const Dictionary& reply)> business) {
  auto started = monotonicNow_();
  return send(apiName, headAccountId, body,
              [weak = weak_from_this(), apiName, started, failure = std::move(failure),
               business = std::move(business)](qkl::Bytes data, std::optional<qkl::Error> error) {
                // The strong reference lasts to the end of the handler, which keeps the library
                // alive while business uses its members.
                auto self = weak.lock();
                if (self == nullptr) return deliverLost(failure);
                double consumeMs = self->secondsSince(started) * 1000;
                // Capturing by reference is sound because the function is called before this
                // handler returns. The data is parsed again since the handler passes no reply on;
                // it is known to be an object by then.
                self->handleRequestWithResponseData(data, error, apiName, consumeMs, failure, [&] {
                  if (business) business(Dictionary::parse(data.begin(), data.end(), nullptr, false));
                });
              });
}
