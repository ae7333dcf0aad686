#include "transport/QKLThriftSession.h"

#include <sys/utsname.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <list>
#include <unordered_map>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/RunningInstance.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"
#include "foundation/ErrorReason.h"
#include "config/InfoPlist.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/SafeDescription.h"

namespace {

constexpr int32_t kCmdId = 75;
constexpr int16_t kTransportErrorStat = 11;
constexpr int16_t kBadReplyStat = 1;
constexpr int64_t kAccountRefusedCode = 3002;
constexpr int64_t kModifyMaskMobile = 0x20;
constexpr auto kCookieLifetime = std::chrono::seconds(604800);

// A text of the configuration dictionary; a number counts as its decimal text.
std::optional<std::string> configText(const char* key) {
  // Read in place: copying the whole dictionary for two values costs more than the post itself.
  auto bundle = qkl::Bundle::mainBundle();
  const nlohmann::json* config = bundle->objectForInfoDictionaryKey("AppConfig");
  if (config == nullptr || !config->is_object()) return std::nullopt;
  auto it = config->find(key);
  if (it == config->end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  if (it->is_number_integer()) return std::to_string(it->get<int64_t>());
  return std::nullopt;
}

// The machine's hardware name ("x86_64"), read once.
const std::string& hardwareModel() {
  static const std::string model = [] {
    struct utsname name {};
    return uname(&name) == 0 ? std::string(name.machine) : std::string();
  }();
  return model;
}

// Descriptions of whole structs are costly: build them only for lines that will be written.
bool logs(spdlog::level::level_enum level) { return qkl::logger()->should_log(level); }

std::string fingerprintOf(const QKLRequest& request);

bool isSessionGranting(const std::string& requestName) {
  return requestName == "LoginReq" || requestName == "SwitchUserReq" || requestName == "RegisterUserReq";
}

std::string describe(const qkl::Error& error) {
  return error.domain + "(" + std::to_string(error.code) + "): " + errorMessage(error);
}

}  // namespace

struct QKLThriftSession::State : std::enable_shared_from_this<QKLThriftSession::State> {
  explicit State(Environment e)
      : urlSession(std::move(e.urlSession)), timeout(e.timeout), account(std::move(e.account)), ui(std::move(e.ui)),
        analysis(std::move(e.analysis)) {}

  std::shared_ptr<QKLSessionAccount> sessionAccount() {
    std::lock_guard lock(mutex);
    return account;
  }
  std::shared_ptr<QKLSessionUI> sessionUI() {
    std::lock_guard lock(mutex);
    return ui;
  }
  void report(const std::optional<std::string>& name, double consume, int16_t code) {
    std::shared_ptr<QNAnalysisReporter> reporter;
    {
      std::lock_guard lock(mutex);
      reporter = analysis;
    }
    if (reporter) reporter->reportWithRequestName(name, static_cast<int16_t>(kCmdId), consume, code);
  }

  int32_t takeRequestId() { return nextRequestId.fetch_add(1, std::memory_order_relaxed); }
  // Forgets `fingerprint` when it still stands for `requestId`.
  void forget(const std::string& fingerprint, int32_t requestId) {
    std::lock_guard lock(mutex);
    auto it = requestIDMap.find(fingerprint);
    if (it != requestIDMap.end() && it->second.requestId == requestId) {
      fingerprintsByAge.erase(it->second.age);
      requestIDMap.erase(it);
    }
  }
  // Drops the fingerprints past their lifetime, then the oldest ones until there is room for one
  // more. REQUIRES: mutex is held.
  void makeRoomForFingerprint(qkl::Clock::TimePoint now) {
    while (!fingerprintsByAge.empty()) {
      auto oldest = requestIDMap.find(*fingerprintsByAge.front());
      if (requestIDMap.size() < kFingerprintCapacity && now - oldest->second.recorded < kFingerprintLifetime) break;
      requestIDMap.erase(oldest);
      fingerprintsByAge.pop_front();
    }
  }

  // What a header takes from the signed-in account and the screens, read when a request is
  // subscribed even though its header is made later, where its post starts.
  struct HeaderInputs {
    std::optional<std::string> deviceIdentifier;
    bool foreground = true;
    int64_t clientTimestamp = 0;
    std::optional<QKLSessionCredentials> cookie;
    std::string accountName;
  };
  HeaderInputs headerInputs();
  // A header from `inputs`. kShared headers stay inside the session, which only encodes and reads
  // them: they share the client, device and network parts every header carries instead of
  // copying them. kCopied headers are the caller's to change.
  enum class Parts { kCopied, kShared };
  std::shared_ptr<QKLHeader> createHeader(HeaderInputs inputs, Parts partsKind);
  std::shared_ptr<QKLHeader> createHeader() { return createHeader(headerInputs(), Parts::kCopied); }
  // The header parts that only change with the bundle or the device identifier, built once.
  struct HeaderParts {
    std::shared_ptr<const qkl::Bundle> bundle;
    std::shared_ptr<const QKLClientInfo> client;
    std::optional<std::string> appId;
    std::optional<std::string> appKey;
    std::optional<std::string> imei;
    std::shared_ptr<const QKLDevice> device;
    std::shared_ptr<const QKLNet> net;
  };
  HeaderParts headerParts(const std::optional<std::string>& imei);
  std::shared_ptr<QKLRequest> createRequest(const qkl::ProtocolStruct& request);
  // The envelope of a request named `name` whose encoded struct is `body`, around `header`.
  std::shared_ptr<QKLRequest> createEnvelope(std::shared_ptr<QKLHeader> header, std::string name, std::string body,
                                             bool signIn);
  static bool isSignIn(const qkl::ProtocolStruct& request);
  std::string fixRequestID(QKLRequest& request);

  struct Exchange;
  // Makes the envelope of `exchange` and its bytes, recording its header and fingerprint; none
  // when it cannot be made, after delivering the error.
  static std::optional<std::string> prepare(Exchange& exchange);
  static void handleReply(const std::shared_ptr<Exchange>& exchange, std::optional<std::string> data,
                          std::optional<qkl::Error> error);
  void scheduleReloginAlert();

  // Constant after construction.
  const std::shared_ptr<QKLThriftURLSession> urlSession;
  const std::optional<double> timeout;

  std::mutex mutex;
  std::shared_ptr<QKLSessionAccount> account;    // guarded by mutex
  std::shared_ptr<QKLSessionUI> ui;              // guarded by mutex
  std::shared_ptr<QNAnalysisReporter> analysis;  // guarded by mutex
  // The ids of requests sent and not yet succeeded, by fingerprint, and the fingerprints oldest
  // first: a failed request keeps its id for a resend, within a bounded table.
  struct Pending {
    int32_t requestId;
    qkl::Clock::TimePoint recorded;
    std::list<const std::string*>::iterator age;
  };
  std::unordered_map<std::string, Pending> requestIDMap;  // guarded by mutex
  // Keys of requestIDMap, whose nodes stay where they are until erased.
  std::list<const std::string*> fingerprintsByAge;  // guarded by mutex
  std::atomic<bool> reloginPending{false};
  std::atomic<int32_t> nextRequestId{1};

  std::mutex partsMutex;
  HeaderParts parts;  // guarded by partsMutex
};

// What the completion of one subscription needs.
//
// The envelope is built when the post starts, by the post's body maker (prepare()), which sets
// `header` and `fingerprint` before anything is sent; the reply is handled after that, so both
// are set whenever a reply arrives. A post that ends before it starts leaves them empty.
struct QKLThriftSession::State::Exchange {
  std::shared_ptr<State> session;
  std::shared_ptr<qkl::ProtocolStruct> request;
  std::string requestName;  // the request's command
  std::string body;         // the encoded request, until its envelope is made
  bool signIn = false;      // a sign-in request, whose envelope carries no tokens
  HeaderInputs inputs;      // read at subscription, until the header is made
  double timeout = 0;
  std::chrono::steady_clock::time_point start;
  qkl::Subscriber<std::shared_ptr<qkl::ProtocolStruct>> subscriber;
  std::shared_ptr<qkl::MainQueue> main;
  std::shared_ptr<QKLHeader> header;
  std::string fingerprint;

  double elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }

  // Ends the subscription with `error`. The fingerprint stays: the server may hold the failed
  // attempt (a time-out), so a resend must carry the same id.
  void fail(const qkl::Error& error, std::optional<int16_t> statCode) const {
    // Recorded first, so a subscriber that reacts to the error already finds the record.
    if (statCode) session->report(requestName, elapsed(), *statCode);
    deliverError(main, subscriber, error);
  }

  // The value and the completion, in one task of the main queue.
  void succeed(std::shared_ptr<qkl::ProtocolStruct> value) const {
    main->post([subscriber = subscriber, value = std::move(value)] {
      subscriber.sendNext(value);
      subscriber.sendCompleted();
    });
  }

  static void deliverError(const std::shared_ptr<qkl::MainQueue>& main,
                           const qkl::Subscriber<std::shared_ptr<qkl::ProtocolStruct>>& subscriber, qkl::Error error) {
    main->post([subscriber, error = std::move(error)] { subscriber.sendError(error); });
  }
};

QKLThriftSession::QKLThriftSession(Environment environment)
    : state_(std::make_shared<State>(std::move(environment))) {}

QKLThriftSession::~QKLThriftSession() {
  // Replies and alerts still on their way find no collaborators: they may outlive the session,
  // its collaborators may not.
  std::lock_guard lock(state_->mutex);
  state_->account.reset();
  state_->ui.reset();
  state_->analysis.reset();
}

QKLThriftSession& QKLThriftSession::sharedSession() {
  return qkl::RunningInstance<QKLThriftSession>::get("QKLThriftSession::sharedSession");
}

std::optional<QKLResponseSignal> QKLThriftSession::sendSocketRequest(std::shared_ptr<qkl::ProtocolStruct>) {
  return std::nullopt;
}

std::shared_ptr<QKLHeader> QKLThriftSession::createHeader() const { return state_->createHeader(); }

std::shared_ptr<QKLRequest> QKLThriftSession::createRequest(const qkl::ProtocolStruct& request) const {
  return state_->createRequest(request);
}

std::string QKLThriftSession::fixRequestID(QKLRequest& request) { return state_->fixRequestID(request); }

QKLThriftSession::State::HeaderParts QKLThriftSession::State::headerParts(const std::optional<std::string>& imei) {
  auto bundle = qkl::Bundle::mainBundle();
  std::lock_guard lock(partsMutex);
  if (parts.bundle != bundle || !parts.client) {
    const std::string build = InfoPlist::buildVersion();
    auto client = QKLClientInfo::initWithVersionName(InfoPlist::fullVersion(), static_cast<int32_t>(InfoPlist::versionCode()),
                                                     static_cast<int32_t>(std::strtol(build.c_str(), nullptr, 10)),
                                                     InfoPlist::channel());
    client->validate();
    parts.client = std::move(client);
    parts.appId = configText("Appid");
    parts.appKey = configText("Appkey");
    parts.bundle = std::move(bundle);
  }
  if (!parts.net) {
    auto net = QKLNet::initWithNetType(1, 0, 0, std::nullopt);
    net->validate();
    parts.net = std::move(net);
  }
  if (!parts.device || parts.imei != imei) {
    auto device = QKLDevice::initWithImei(imei, "", "", 1, "Apple", hardwareModel(), 2);
    device->validate();
    parts.device = std::move(device);
    parts.imei = imei;
  }
  // What a header takes, without the keys the cache is checked by.
  HeaderParts fixed;
  fixed.client = parts.client;
  fixed.appId = parts.appId;
  fixed.appKey = parts.appKey;
  fixed.device = parts.device;
  fixed.net = parts.net;
  return fixed;
}

QKLThriftSession::State::HeaderInputs QKLThriftSession::State::headerInputs() {
  HeaderInputs inputs;
  std::shared_ptr<QKLSessionAccount> sessionAccount;
  std::shared_ptr<QKLSessionUI> sessionUI;
  {
    std::lock_guard lock(mutex);
    sessionAccount = account;
    sessionUI = ui;
  }
  if (sessionAccount) inputs.deviceIdentifier = sessionAccount->deviceIdentifier();
  inputs.foreground = sessionUI == nullptr || sessionUI->isApplicationActive();
  inputs.clientTimestamp = qkl::nowSeconds();
  if (sessionAccount) {
    inputs.cookie = sessionAccount->currentCredentials();
    inputs.accountName = sessionAccount->loginAccountName();
  }
  return inputs;
}

std::shared_ptr<QKLHeader> QKLThriftSession::State::createHeader(HeaderInputs inputs, Parts partsKind) {
  auto header = std::make_shared<QKLHeader>();
  header->setRequestId(takeRequestId());

  HeaderParts fixed = headerParts(inputs.deviceIdentifier);
  if (partsKind == Parts::kShared) {
    // Never changed through this header: see createHeader's contract.
    header->setNet(std::const_pointer_cast<QKLNet>(fixed.net));
    header->setClient(std::const_pointer_cast<QKLClientInfo>(fixed.client));
    header->setDevice(std::const_pointer_cast<QKLDevice>(fixed.device));
  } else {
    header->setNet(std::make_shared<QKLNet>(*fixed.net));
    header->setClient(std::make_shared<QKLClientInfo>(*fixed.client));
    header->setDevice(std::make_shared<QKLDevice>(*fixed.device));
  }

  header->setIsForeground(inputs.foreground ? 1 : 0);
  header->setClientTimestamp(inputs.clientTimestamp);
  header->setVersion("2.0");
  header->setAreaCode(1);
  header->setSvrTimestamp(0);

  // The inputs are the header's own: their values move into it.
  std::optional<QKLSessionCredentials>& cookie = inputs.cookie;
  if (cookie && cookie->ext) header->setExt(std::make_shared<std::map<std::string, std::string>>(std::move(*cookie->ext)));
  header->setToken(cookie ? std::move(cookie->token) : std::string());
  header->setRefresh_token(cookie ? std::move(cookie->refreshToken) : std::string());
  header->setAccountName(std::move(inputs.accountName));
  header->setUserId(cookie ? cookie->userId : 0);
  header->setAppId(std::move(fixed.appId));
  header->setAppKey(std::move(fixed.appKey));
  return header;
}

std::shared_ptr<QKLRequest> QKLThriftSession::State::createRequest(const qkl::ProtocolStruct& request) {
  auto header = createHeader();
  return createEnvelope(std::move(header), request.command(), request.encode(), isSignIn(request));
}

bool QKLThriftSession::State::isSignIn(const qkl::ProtocolStruct& request) {
  return dynamic_cast<const QKLLoginReq*>(&request) != nullptr;
}

std::shared_ptr<QKLRequest> QKLThriftSession::State::createEnvelope(std::shared_ptr<QKLHeader> header, std::string name,
                                                                    std::string body, bool signIn) {
  auto envelope = std::make_shared<QKLRequest>();
  envelope->setHeader(header);
  header->setCmdId(kCmdId);
  header->setRequestName(std::move(name));
  envelope->setBody(std::move(body));
  if (signIn) {
    header->setToken("");
    header->setRefresh_token("");
  }
  header->validate();
  envelope->validate();
  return envelope;
}

double QKLThriftSession::timeoutForRequestName(const std::string& requestName) {
  return requestName == "GetAddressBookReq" ? 120.0 : 30.0;
}

std::string QKLThriftSession::fpForRequest(const QKLRequest& request) const { return fingerprintOf(request); }

namespace {

std::string fingerprintOf(const QKLRequest& request) {
  std::string fingerprint;
  if (request.header() && request.header()->requestName()) fingerprint = *request.header()->requestName();
  const auto& body = request.body();
  const std::array<uint8_t, 16> digest = qkl::md5(body ? qkl::byteView(*body) : qkl::ByteView());
  return fingerprint += qkl::hexString(qkl::ByteView(digest.data(), digest.size()));
}

}  // namespace

std::string QKLThriftSession::State::fixRequestID(QKLRequest& request) {
  std::string fingerprint = fingerprintOf(request);
  if (!request.body() || request.body()->empty() || !request.header()) return fingerprint;
  const qkl::Clock::TimePoint now = qkl::Clock::current().now();
  std::lock_guard lock(mutex);
  if (auto it = requestIDMap.find(fingerprint); it != requestIDMap.end()) {
    if (now - it->second.recorded < kFingerprintLifetime) {
      request.header()->setRequestId(it->second.requestId);
      return fingerprint;
    }
    fingerprintsByAge.erase(it->second.age);
    requestIDMap.erase(it);
  }
  makeRoomForFingerprint(now);
  auto recorded = requestIDMap.emplace(fingerprint, Pending{request.header()->requestId(), now, {}}).first;
  fingerprintsByAge.push_back(&recorded->first);
  recorded->second.age = std::prev(fingerprintsByAge.end());
  return fingerprint;
}

size_t QKLThriftSession::pendingRequestCount() const {
  std::lock_guard lock(state_->mutex);
  return state_->requestIDMap.size();
}

void QKLThriftSession::disableAlertOnce() { state_->reloginPending = true; }

void QKLThriftSession::setUI(std::shared_ptr<QKLSessionUI> value) {
  std::lock_guard lock(state_->mutex);
  state_->ui = std::move(value);
}

void QKLThriftSession::setAnalysis(std::shared_ptr<QNAnalysisReporter> value) {
  std::lock_guard lock(state_->mutex);
  state_->analysis = std::move(value);
}

QKLResponseSignal QKLThriftSession::sendHttpRequest(std::shared_ptr<qkl::ProtocolStruct> request) const {
  const auto start = std::chrono::steady_clock::now();
  using Value = std::shared_ptr<qkl::ProtocolStruct>;
  auto road = qkl::Signal<Value>::create([session = state_, request, start](
                                             const qkl::Subscriber<Value>& subscriber) -> qkl::Disposable {
    auto main = qkl::requireMainQueue("QKLThriftSession::sendHttpRequest");
    if (!main) return qkl::Disposable();
    // Encoded now, so the request is sent as it is at subscription, and one that cannot be sent
    // fails without a post.
    std::string body;
    try {
      body = request->encode();
    } catch (const apache::thrift::TException& e) {
      QKL_LOG_ERROR("request {} not sent: {}", request->className(), e.what());
      State::Exchange::deliverError(main, subscriber, errorWithCode(kInvalidRequestCode, std::string("请求数据错误")));
      return qkl::Disposable();
    }
    std::string name = request->command();
    if (name.empty()) [[unlikely]] {
      QKL_LOG_ERROR("空requestName");
      State::Exchange::deliverError(main, subscriber, errorWithCode(kEmptyRequestNameCode, std::string("空requestName")));
      return qkl::Disposable();
    }
    const double timeout = session->timeout.value_or(timeoutForRequestName(name));
    auto exchange = std::make_shared<State::Exchange>(
        State::Exchange{session, request, std::move(name), std::move(body), State::isSignIn(*request),
                        session->headerInputs(), timeout, start, subscriber, std::move(main), nullptr, {}});
    // The header, fingerprint and envelope are made where the post starts (the HTTP client's I/O
    // thread), next to the cipher, from the account's values as they are now: this thread only
    // hands the request's bytes and those values over.
    auto task = session->urlSession->dataTaskWithBodyMaker(
        [exchange] { return State::prepare(*exchange); }, timeout,
        [exchange](std::optional<std::string> data, std::optional<qkl::Error> error) {
          State::handleReply(exchange, std::move(data), std::move(error));
        });
    // Handed over first: what this thread does from here on overlaps the I/O thread's work
    // instead of delaying it.
    task->resume();
    return qkl::Disposable([task = std::move(task)] { task->cancel(); });
  });
  return road;
}

std::optional<std::string> QKLThriftSession::State::prepare(Exchange& exchange) {
  State& session = *exchange.session;
  std::shared_ptr<QKLRequest> envelope;
  std::string fingerprint;
  std::string bytes;
  try {
    envelope = session.createEnvelope(session.createHeader(std::move(exchange.inputs), Parts::kShared),
                                      exchange.requestName, std::move(exchange.body), exchange.signIn);
    fingerprint = session.fixRequestID(*envelope);
    bytes = envelope->encode();
  } catch (const apache::thrift::TException& e) {
    QKL_LOG_ERROR("request {} not sent: {}", exchange.request->className(), e.what());
    Exchange::deliverError(exchange.main, exchange.subscriber, errorWithCode(kInvalidRequestCode, std::string("请求数据错误")));
    return std::nullopt;
  }
  exchange.header = envelope->header();
  exchange.fingerprint = std::move(fingerprint);
  if (logs(spdlog::level::info)) {
    QKL_LOG_INFO("send:{}, size={}(header is {}) timeout:{:f}", safeDescription(*exchange.request), bytes.size(),
                 safeDescription(*exchange.header), exchange.timeout);
  }
  return bytes;
}

void QKLThriftSession::State::handleReply(const std::shared_ptr<Exchange>& exchange, std::optional<std::string> data,
                                          std::optional<qkl::Error> error) {
  State& session = *exchange->session;
  if (error) [[unlikely]] {
    QKL_LOG_ERROR("recv:{}(requrest header:{})", describe(*error),
                  exchange->header ? safeDescription(*exchange->header) : std::string("(not made)"));
    exchange->fail(*error, kTransportErrorStat);
    return;
  }
  const auto& header = exchange->header;
  const std::string& requestName = exchange->requestName;
  if (logs(spdlog::level::debug)) QKL_LOG_DEBUG("recv packet, cmd:{}, size:{}", header->cmdId(), data ? data->size() : 0);

  if (!data || data->empty()) [[unlikely]] {
    auto noData = errorWithCode(kNoDataCode, std::string("无返回数据"));
    QKL_LOG_ERROR("{}(requrest header:{})", describe(noData), safeDescription(*header));
    exchange->fail(noData, kBadReplyStat);
    return;
  }
  QKLResponse response;
  try {
    response.decode(*data);
  } catch (const apache::thrift::TException& e) {
    QKL_LOG_ERROR("{}(requrest header:{})", e.what(), safeDescription(*header));
    exchange->fail(errorWithCode(kNoDataCode, std::string("解码Response错误")), kBadReplyStat);
    return;
  }
  auto replyHeader = response.header();
  if (logs(spdlog::level::debug)) QKL_LOG_DEBUG("recv header is {}", replyHeader ? safeDescription(*replyHeader) : "(null)");

  if (!replyHeader || replyHeader->requestId() != header->requestId() ||
      replyHeader->requestName() != header->requestName()) [[unlikely]] {
    auto mismatch = errorWithCode(kMismatchCode, std::string("请求包与响应包不匹配"));
    QKL_LOG_ERROR("error:{}", describe(mismatch));
    exchange->fail(mismatch, std::nullopt);
    return;
  }

  if (replyHeader->ext()) [[unlikely]] {
    if (auto it = replyHeader->ext()->find("pointCard"); it != replyHeader->ext()->end()) {
      qkl::runOnMainThread([session = exchange->session, tip = it->second] {
        auto sessionUI = session->sessionUI();
        if (sessionUI && !sessionUI->isSplashScreenShowing()) sessionUI->showCreditTip(tip);
      });
    }
  }

  std::shared_ptr<qkl::ProtocolStruct> value;
  if (response.body() && !response.body()->empty()) {
    value = exchange->request->newResponse();
    if (value) {
      try {
        value->decode(*response.body());
      } catch (const apache::thrift::TException& e) {
        QKL_LOG_ERROR("recv:{}(requrest header:{})", e.what(), safeDescription(*header));
        exchange->fail(errorWithCode(kBadBodyCode, std::string("解码业务Response错误")), kBadReplyStat);
        return;
      }
    }
  }
  const int32_t code = response.result() ? response.result()->retCode() : 0;
  session.report(header->requestName(), exchange->elapsed(), static_cast<int16_t>(code));

  // Only the requests that grant a session answer with a session (a sign-in's in its body).
  if (isSessionGranting(requestName)) [[unlikely]] {
    if (!replyHeader->token() || replyHeader->token()->empty()) {
      if (auto login = std::dynamic_pointer_cast<QKLLoginRsp>(value)) replyHeader->setToken(login->token());
    }
    auto sessionAccount = session.sessionAccount();
    const std::string token = replyHeader->token().value_or("");
    if (!token.empty() && code == 0) {
      QKLSessionCredentials cookie;
      cookie.userName = replyHeader->accountName().value_or("");
      cookie.userId = replyHeader->userId();
      cookie.token = token;
      cookie.refreshToken = replyHeader->refresh_token().value_or("");
      if (replyHeader->ext()) cookie.ext = *replyHeader->ext();
      cookie.expiredDate = qkl::Clock::current().now() + kCookieLifetime;
      if (sessionAccount) sessionAccount->sessionGranted(cookie);
      QKL_LOG_INFO("cookie saved, userId={}", cookie.userId);
    } else if (!token.empty()) {
      // A refused sign-in must not leave a usable session behind.
      QKL_LOG_WARNING("{} refused with code {}; its session is not kept", requestName, code);
    } else if (code == 0) {
      QKL_LOG_WARNING("login succeed, but can't find cookie, response header is {}", safeDescription(*replyHeader));
    }
  }

  auto message = [&response] { return response.result() ? response.result()->msg().value_or("") : std::string(); };
  switch (code) {
    case 0: {
      if (logs(spdlog::level::info)) {
        QKL_LOG_INFO("recv:rsp={}, redCode={}, header:{}, size:{}", value ? safeDescription(*value) : "(null)", code,
                     safeDescription(*replyHeader), response.body() ? response.body()->size() : 0);
      }
      if (requestName == "ModifyUserInfoReq") [[unlikely]] {
        auto modify = std::dynamic_pointer_cast<QKLModifyUserInfoReq>(exchange->request);
        auto sessionAccount = session.sessionAccount();
        if (modify && (modify->modifyMask() & kModifyMaskMobile) != 0 && sessionAccount) {
          auto cookie = sessionAccount->currentCredentials();
          if (cookie && cookie->userId == header->userId()) {
            const std::string tel = modify->tel().value_or("");
            sessionAccount->sessionUserRenamed(cookie->userId, !tel.empty() ? tel : modify->customId().value_or(""));
          }
        }
      }
      session.forget(exchange->fingerprint, header->requestId());
      exchange->succeed(std::move(value));
      return;
    }
    case 1002:
    case 2012: {
      QKL_LOG_INFO("recv:{}", safeDescription(response));
      // The flag is set and the alert queued before the error goes out: a subscriber that reacts
      // to it (signing out, retrying) already finds the session marked invalid.
      if (!session.reloginPending.exchange(true)) session.scheduleReloginAlert();
      exchange->fail(errorWithCode(code, message()), std::nullopt);
      return;
    }
    case kAccountRefusedCode:
      exchange->fail(errorWithCode(kNoDataCode, std::string("此帐号不允许登陆")), std::nullopt);
      return;
    default: {
      std::string text = message();
      auto failure = errorWithCode(code, text.empty() ? "未知错误(" + std::to_string(code) + ")" : text);
      QKL_LOG_ERROR("recv:{}(requrest header:{})", describe(failure), safeDescription(*header));
      exchange->fail(failure, std::nullopt);
      return;
    }
  }
}

void QKLThriftSession::State::scheduleReloginAlert() {
  auto main = qkl::requireMainQueue("QKLThriftSession re-login alert");
  if (!main) {
    reloginPending = false;
    return;
  }
  main->post([self = shared_from_this()] {
    auto confirm = [self] {
      if (auto sessionAccount = self->sessionAccount()) sessionAccount->signOutAfterInvalidSession();
      self->reloginPending = false;
    };
    auto sessionUI = self->sessionUI();
    if (sessionUI) sessionUI->showAlert("请重新登录", "确定", confirm);
    if (auto sessionAccount = self->sessionAccount()) sessionAccount->loginUserInvalidated();
    QKL_BREADCRUMB("请重新登录");
    // Without a screen to ask, sign out at once so the flag cannot stay set for good.
    if (!sessionUI) confirm();
  });
}
