#include "transport/QKLThriftSession.h"

#include <sys/utsname.h>

#include <cstdlib>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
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

struct Collaborators {
  std::mutex mutex;
  std::optional<double> timeoutOverride;            // guarded by mutex
  std::shared_ptr<QKLSessionAccount> account;       // guarded by mutex
  std::shared_ptr<QKLSessionUI> ui;                 // guarded by mutex
  std::shared_ptr<QNAnalysisReporter> analysis;     // guarded by mutex
};

Collaborators& collaborators() {
  static auto* c = new Collaborators();  // process lifetime: replies may arrive during exit
  return *c;
}

std::shared_ptr<QKLSessionAccount> account() {
  std::lock_guard lock(collaborators().mutex);
  return collaborators().account;
}
std::shared_ptr<QKLSessionUI> ui() {
  std::lock_guard lock(collaborators().mutex);
  return collaborators().ui;
}
std::shared_ptr<QNAnalysisReporter> analysis() {
  std::lock_guard lock(collaborators().mutex);
  return collaborators().analysis;
}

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

bool isSessionGranting(const std::string& requestName) {
  return requestName == "LoginReq" || requestName == "SwitchUserReq" || requestName == "RegisterUserReq";
}

std::string describe(const qkl::Error& error) {
  return error.domain + "(" + std::to_string(error.code) + "): " + errorMessage(error);
}

void report(const std::optional<std::string>& name, double consume, int16_t code) {
  if (auto reporter = analysis()) reporter->reportWithRequestName(name, static_cast<int16_t>(kCmdId), consume, code);
}

}  // namespace

// What the completion of one subscription needs.
struct QKLThriftSession::Exchange {
  std::shared_ptr<qkl::ProtocolStruct> request;
  std::shared_ptr<QKLHeader> header;
  std::string fingerprint;
  std::chrono::steady_clock::time_point start;
  qkl::Subscriber<std::shared_ptr<qkl::ProtocolStruct>> subscriber;

  double elapsed() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }

  // Ends the subscription with `error`; the fingerprint goes too, so failed requests do not pile
  // up in the table.
  void fail(const qkl::Error& error, std::optional<int16_t> statCode) const {
    sharedSession().forget(fingerprint, header->requestId());
    // Recorded first, so a subscriber that reacts to the error already finds the record.
    if (statCode) report(header->requestName(), elapsed(), *statCode);
    subscriber.sendError(error);
  }
};

QKLThriftSession& QKLThriftSession::sharedSession() {
  static auto* session = new QKLThriftSession();  // process lifetime
  return *session;
}

int32_t QKLThriftSession::takeRequestId() {
  std::lock_guard lock(mutex_);
  return nextRequestId_++;
}

std::shared_ptr<QKLHeader> QKLThriftSession::createHeader() {
  auto header = std::make_shared<QKLHeader>();
  header->setRequestId(sharedSession().takeRequestId());

  auto net = QKLNet::initWithNetType(1, 0, 0, std::nullopt);
  net->validate();
  header->setNet(net);

  const std::string build = InfoPlist::buildVersion();
  auto client = QKLClientInfo::initWithVersionName(InfoPlist::fullVersion(), static_cast<int32_t>(InfoPlist::versionCode()),
                                                   static_cast<int32_t>(std::strtol(build.c_str(), nullptr, 10)),
                                                   InfoPlist::channel());
  client->validate();
  header->setClient(client);

  auto sessionAccount = account();
  auto device = QKLDevice::initWithImei(sessionAccount ? sessionAccount->deviceIdentifier() : std::nullopt, "", "", 1,
                                        "Apple", hardwareModel(), 2);
  device->validate();
  header->setDevice(device);

  auto sessionUI = ui();
  header->setIsForeground(sessionUI == nullptr || sessionUI->isApplicationActive() ? 1 : 0);
  header->setClientTimestamp(qkl::nowSeconds());
  header->setVersion("2.0");
  header->setAreaCode(1);
  header->setSvrTimestamp(0);

  std::optional<QKLSessionCredentials> cookie = sessionAccount ? sessionAccount->currentCredentials() : std::nullopt;
  if (cookie && cookie->ext) header->setExt(std::make_shared<std::map<std::string, std::string>>(*cookie->ext));
  header->setToken(cookie ? cookie->token : "");
  header->setRefresh_token(cookie ? cookie->refreshToken : "");
  header->setAccountName(sessionAccount ? sessionAccount->loginAccountName() : "");
  header->setUserId(cookie ? cookie->userId : 0);
  header->setAppId(configText("Appid"));
  header->setAppKey(configText("Appkey"));
  return header;
}

std::shared_ptr<QKLRequest> QKLThriftSession::createRequest(const qkl::ProtocolStruct& request) {
  auto envelope = std::make_shared<QKLRequest>();
  auto header = createHeader();
  envelope->setHeader(header);
  header->setCmdId(kCmdId);
  header->setRequestName(request.command());
  envelope->setBody(request.encode());
  if (dynamic_cast<const QKLLoginReq*>(&request) != nullptr) {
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

std::string QKLThriftSession::fpForRequest(const QKLRequest& request) const {
  std::string fingerprint;
  if (request.header() && request.header()->requestName()) fingerprint = *request.header()->requestName();
  const auto& body = request.body();
  std::string digest = qkl::md5Hex(body ? qkl::byteView(*body) : qkl::ByteView());
  for (char& c : digest) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return fingerprint += digest;
}

std::string QKLThriftSession::fixRequestID(QKLRequest& request) {
  std::string fingerprint = fpForRequest(request);
  if (!request.body() || request.body()->empty() || !request.header()) return fingerprint;
  std::lock_guard lock(mutex_);
  auto [it, inserted] = requestIDMap_.try_emplace(fingerprint, request.header()->requestId());
  if (!inserted) request.header()->setRequestId(it->second);
  return fingerprint;
}

void QKLThriftSession::forget(const std::string& fingerprint, int32_t requestId) {
  std::lock_guard lock(mutex_);
  auto it = requestIDMap_.find(fingerprint);
  if (it != requestIDMap_.end() && it->second == requestId) requestIDMap_.erase(it);
}

size_t QKLThriftSession::pendingRequestCount() const {
  std::lock_guard lock(mutex_);
  return requestIDMap_.size();
}

void QKLThriftSession::disableAlertOnce() { sharedSession().reloginPending_ = true; }

void QKLThriftSession::setAccount(std::shared_ptr<QKLSessionAccount> value) {
  std::lock_guard lock(collaborators().mutex);
  collaborators().account = std::move(value);
}
void QKLThriftSession::setUI(std::shared_ptr<QKLSessionUI> value) {
  std::lock_guard lock(collaborators().mutex);
  collaborators().ui = std::move(value);
}
void QKLThriftSession::setAnalysis(std::shared_ptr<QNAnalysisReporter> value) {
  std::lock_guard lock(collaborators().mutex);
  collaborators().analysis = std::move(value);
}

void QKLThriftSession::setTimeoutForTesting(std::optional<double> seconds) {
  std::lock_guard lock(collaborators().mutex);
  collaborators().timeoutOverride = seconds;
}

void QKLThriftSession::resetForTesting() {
  setTimeoutForTesting(std::nullopt);
  auto& session = sharedSession();
  {
    std::lock_guard lock(session.mutex_);
    session.nextRequestId_ = 1;
    session.requestIDMap_.clear();
  }
  session.reloginPending_ = false;
  setAccount(nullptr);
  setUI(nullptr);
  setAnalysis(nullptr);
}

QKLResponseSignal QKLThriftSession::sendHttpRequest(std::shared_ptr<qkl::ProtocolStruct> request) {
  const auto start = std::chrono::steady_clock::now();
  using Value = std::shared_ptr<qkl::ProtocolStruct>;
  auto road = qkl::Signal<Value>::create([request, start](const qkl::Subscriber<Value>& subscriber) -> qkl::Disposable {
    std::shared_ptr<QKLRequest> envelope;
    std::string fingerprint;
    std::string bytes;
    try {
      request->validate();
      envelope = createRequest(*request);
      fingerprint = sharedSession().fixRequestID(*envelope);
      bytes = envelope->encode();
    } catch (const apache::thrift::TException& e) {
      QKL_LOG_ERROR("request {} not sent: {}", request->className(), e.what());
      subscriber.sendError(errorWithCode(kInvalidRequestCode, std::string("请求数据错误")));
      return qkl::Disposable();
    }
    auto header = envelope->header();
    const std::string name = header->requestName().value_or("");
    if (name.empty()) {
      QKL_LOG_ERROR("空requestName");
      subscriber.sendError(errorWithCode(kEmptyRequestNameCode, std::string("空requestName")));
      return qkl::Disposable();
    }
    double timeout = timeoutForRequestName(name);
    {
      std::lock_guard lock(collaborators().mutex);
      if (collaborators().timeoutOverride) timeout = *collaborators().timeoutOverride;
    }
    if (logs(spdlog::level::info)) {
      QKL_LOG_INFO("send:{}, size={}(header is {}) timeout:{:f}", safeDescription(*request), bytes.size(),
                   safeDescription(*header), timeout);
    }
    auto exchange = std::make_shared<Exchange>(
        Exchange{request, header, std::move(fingerprint), start, subscriber});
    auto task = QKLThriftURLSession::dataTaskWithBody(
        std::move(bytes), timeout, [exchange](std::optional<std::string> data, std::optional<qkl::Error> error) {
          handleReply(exchange, std::move(data), std::move(error));
        });
    task->resume();
    return qkl::Disposable([task] { task->cancel(); });
  });
  return road.deliverOnMainThread();
}

void QKLThriftSession::handleReply(const std::shared_ptr<Exchange>& exchange, std::optional<std::string> data,
                                   std::optional<qkl::Error> error) {
  const auto& header = exchange->header;
  const std::string requestName = header->requestName().value_or("");
  QKL_LOG_DEBUG("recv packet, cmd:{}, size:{}", header->cmdId(), data ? data->size() : 0);

  if (error) {
    QKL_LOG_ERROR("recv:{}(requrest header:{})", describe(*error), safeDescription(*header));
    exchange->fail(*error, kTransportErrorStat);
    return;
  }
  if (!data || data->empty()) {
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
      replyHeader->requestName() != header->requestName()) {
    auto mismatch = errorWithCode(kMismatchCode, std::string("请求包与响应包不匹配"));
    QKL_LOG_ERROR("error:{}", describe(mismatch));
    exchange->fail(mismatch, std::nullopt);
    return;
  }

  if (replyHeader->ext()) {
    if (auto it = replyHeader->ext()->find("pointCard"); it != replyHeader->ext()->end()) {
      qkl::runOnMainThread([tip = it->second] {
        auto sessionUI = ui();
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
  if (replyHeader->token().value_or("").empty()) {
    if (auto login = std::dynamic_pointer_cast<QKLLoginRsp>(value)) replyHeader->setToken(login->token());
  }

  const int32_t code = response.result() ? response.result()->retCode() : 0;
  report(header->requestName(), exchange->elapsed(), static_cast<int16_t>(code));

  auto sessionAccount = account();
  if (isSessionGranting(requestName)) {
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

  const std::string message = response.result() ? response.result()->msg().value_or("") : "";
  switch (code) {
    case 0: {
      if (logs(spdlog::level::info)) {
        QKL_LOG_INFO("recv:rsp={}, redCode={}, header:{}, size:{}", value ? safeDescription(*value) : "(null)", code,
                     safeDescription(*replyHeader), response.body() ? response.body()->size() : 0);
      }
      if (auto modify = std::dynamic_pointer_cast<QKLModifyUserInfoReq>(exchange->request);
          modify && requestName == "ModifyUserInfoReq" && (modify->modifyMask() & kModifyMaskMobile) != 0 &&
          sessionAccount) {
        auto cookie = sessionAccount->currentCredentials();
        if (cookie && cookie->userId == header->userId()) {
          const std::string tel = modify->tel().value_or("");
          sessionAccount->sessionUserRenamed(cookie->userId, !tel.empty() ? tel : modify->customId().value_or(""));
        }
      }
      sharedSession().forget(exchange->fingerprint, header->requestId());
      exchange->subscriber.sendNext(value);
      exchange->subscriber.sendCompleted();
      return;
    }
    case 1002:
    case 2012: {
      QKL_LOG_INFO("recv:{}", safeDescription(response));
      exchange->fail(errorWithCode(code, message), std::nullopt);
      if (!sharedSession().reloginPending_.exchange(true)) scheduleReloginAlert();
      return;
    }
    case kAccountRefusedCode:
      exchange->fail(errorWithCode(kNoDataCode, std::string("此帐号不允许登陆")), std::nullopt);
      return;
    default: {
      auto failure = errorWithCode(code, message.empty() ? "未知错误(" + std::to_string(code) + ")" : message);
      QKL_LOG_ERROR("recv:{}(requrest header:{})", describe(failure), safeDescription(*header));
      exchange->fail(failure, std::nullopt);
      return;
    }
  }
}

void QKLThriftSession::scheduleReloginAlert() {
  auto main = qkl::MainQueue::current();
  auto show = [] {
    auto confirm = [] {
      if (auto sessionAccount = account()) sessionAccount->signOutAfterInvalidSession();
      sharedSession().reloginPending_ = false;
    };
    auto sessionUI = ui();
    if (sessionUI) {
      sessionUI->showAlert("请重新登录", "确定", confirm);
    }
    if (auto sessionAccount = account()) sessionAccount->loginUserInvalidated();
    QKL_BREADCRUMB("请重新登录");
    // Without a screen to ask, sign out at once so the flag cannot stay set for good.
    if (!sessionUI) confirm();
  };
  if (main) {
    main->post(show);
  } else {
    show();
  }
}
