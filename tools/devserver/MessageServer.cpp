/*
 * Answers Triple DES-enciphered Thrift requests over loopback HTTP, from demo data loaded at
 * construction. handle() is the whole path of a request: decipher it, decode the envelope, look up
 * the session by token, take at most one injected fault, run dispatch(), then build and encipher
 * the reply. dispatch() tries the built-in requests before the mounted services. The state that
 * requests share sits behind mutex_, which is not recursive, so it is held for short copies and
 * edits and released before callbacks, services or the overlay are called.
 */
#include "MessageServer.h"

#include <httplib.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <random>

#include "devserver/http/GuardedServer.h"
#include "foundation/Bytes.h"
#include "platform/Bundle.h"
#include "platform/Crypto.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/reports/ReportsTypes.h"

namespace qkl::devserver {

namespace {

constexpr size_t kKeyLength = 24;

// A failed load comes back empty, which handle() later turns into a 503. The icon base has to be
// set here, because the result becomes the const data_.
std::optional<DemoData> loadData(const MessageServer::Options& options) {
  std::string error;
  auto data = DemoData::load(options.demoFile, options.accountsFile, &error);
  if (!data) std::cerr << "message server: demo data not loaded: " << error << "\n";
  if (data && !options.behaviourIconBase.empty()) data->setBehaviourIconBase(options.behaviourIconBase);
  return data;
}

// Cuts a long text and pads a short one with zero bytes: 10 characters are followed by 14 zeros.
// The min() keeps copy_n from reading past a short text.
std::string fitKey(const std::string& text) {
  std::string key(kKeyLength, '\0');
  std::copy_n(text.begin(), std::min(text.size(), kKeyLength), key.begin());
  return key;
}

// Gives two digits per byte, high half first: 0xa7 becomes "a7", and randomHex(16) is 32
// characters long.
std::string randomHex(size_t bytes) {
  static thread_local std::random_device device;
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < bytes; ++i) {
    const unsigned value = device() & 0xff;
    out += kDigits[value >> 4];
    out += kDigits[value & 0xf];
  }
  return out;
}

}  // namespace

// One request being answered.
struct MessageServer::Context {
  std::shared_ptr<QKLHeader> header;
  std::string name;
  std::string body;
  std::optional<Session> session;
};

// Relies on the declaration order in the class: options_ is initialised first, so data_ and key_
// read the stored member and not the moved-from parameter.
MessageServer::MessageServer(Options options)
    : options_(std::move(options)), data_(loadData(options_)), key_(fitKey(options_.bodyKey)) {}

// The HTTP handlers capture `this`, so serving has to end before the members are destroyed.
MessageServer::~MessageServer() { stop(); }

std::optional<std::string> MessageServer::bodyKeyFromBundle() {
  const nlohmann::json* config = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  if (config == nullptr || !config->is_object()) return std::nullopt;
  auto it = config->find("MessageBodyKey");
  if (it == config->end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

// Ends an earlier run first, then clears the stopping_ flag that stop() has set; left set, it
// would turn delayed replies into immediate 503s. When the start fails, 0 is returned and port_
// keeps its former value.
int MessageServer::listen(int port) {
  stop();
  {
    std::lock_guard lock(mutex_);
    stopping_ = false;
  }
  auto server = std::make_unique<GuardedHttpServer>(options_.limits);
  // Replies go out at once instead of waiting on the client's delayed acknowledgement.
  server->set_tcp_nodelay(true);
  // A client keeps one connection for a whole session, as it would with the production server;
  // the library's default closes it every fifth request, which turns every fifth request into a
  // reconnect. Idle connections still close after the keep-alive timeout.
  server->set_keep_alive_max_count(1000);
  server->Post("/", [this](const httplib::Request& request, httplib::Response& response) {
    Reply reply = handle(request.body);
    response.status = reply.status;
    response.set_content(reply.body, "application/octet-stream");
  });
  // Test control, on loopback like the rest: "POST /faults/delay?request=NAME&ms=N&count=C" makes
  // the next C requests named NAME (default 1) come N milliseconds late, so that a person's
  // actions can overtake a reply, as a slow network lets them.
  server->Post("/faults/delay", [this](const httplib::Request& request, httplib::Response& response) {
    // An empty or absent parameter takes the fallback, and trailing text such as "50x" gives -1,
    // which the range check refuses with 400. A missing `ms` is refused the same way, as its
    // fallback is -1.
    auto number = [&request](const char* key, long fallback) {
      const std::string text = request.get_param_value(key);
      char* end = nullptr;
      const long value = text.empty() ? fallback : std::strtol(text.c_str(), &end, 10);
      return (text.empty() || (end && *end == '\0')) ? value : -1L;
    };
    const long ms = number("ms", -1);
    const long count = number("count", 1);
    if (ms < 0 || ms > 60000 || count < 1 || count > 100) {
      response.status = 400;
      return;
    }
    injectFault(Fault::delayed(std::chrono::milliseconds(ms), request.get_param_value("request"), static_cast<int>(count)));
    response.set_content("ok", "text/plain");
  });
  const int bound = server_.start(std::move(server), port);
  if (bound != 0) port_ = bound;
  return bound;
}

// The flag changes under the mutex so that a worker about to sleep in waitFor() cannot miss the
// wake-up. Waking comes before server_.stop(), so delayed requests end with 503 and do not sit out
// their delay while the server closes.
void MessageServer::stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  server_.stop();
}

void MessageServer::injectFault(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void MessageServer::clearFaults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

void MessageServer::addService(Service service) {
  std::lock_guard lock(mutex_);
  services_.push_back(std::move(service));
}

void MessageServer::allowWithoutSession(const std::string& requestName) {
  std::lock_guard lock(mutex_);
  openRequests_.insert(requestName);
}

void MessageServer::setAccountOverlay(std::shared_ptr<const AccountOverlay> overlay) {
  std::lock_guard lock(mutex_);
  overlay_ = std::move(overlay);
}

// Copies the overlay pointer under the lock and asks it after release, so an overlay that calls
// back into this server does not deadlock. With an overlay set, its answer stands, even none.
// Without one the demo data must be loaded, which handle() checks first.
std::optional<DemoData::Account> MessageServer::accountWithId(uint64_t accountId) const {
  std::shared_ptr<const AccountOverlay> overlay;
  {
    std::lock_guard lock(mutex_);
    overlay = overlay_;
  }
  if (overlay) return overlay->account(accountId);
  const DemoData::Account* account = data_->account(accountId);
  return account ? std::optional<DemoData::Account>(*account) : std::nullopt;
}

std::optional<DemoData::Account> MessageServer::accountNamed(const std::string& nameOrPhone) const {
  std::shared_ptr<const AccountOverlay> overlay;
  {
    std::lock_guard lock(mutex_);
    overlay = overlay_;
  }
  if (overlay) return overlay->accountNamed(nameOrPhone);
  const DemoData::Account* account = data_->accountNamed(nameOrPhone);
  return account ? std::optional<DemoData::Account>(*account) : std::nullopt;
}

std::shared_ptr<QKLUserInfo> MessageServer::userInfo(int64_t userId) const {
  std::shared_ptr<const AccountOverlay> overlay;
  {
    std::lock_guard lock(mutex_);
    overlay = overlay_;
  }
  std::shared_ptr<QKLUserInfo> demo = data_ ? data_->userInfo(userId) : nullptr;
  return overlay ? overlay->userInfo(userId, std::move(demo)) : demo;
}

std::vector<std::pair<std::string, int32_t>> MessageServer::received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

std::optional<int64_t> MessageServer::userForToken(const std::string& token) const {
  std::lock_guard lock(mutex_);
  auto it = sessions_.find(token);
  if (it == sessions_.end()) return std::nullopt;
  return it->second.userId;
}

// Takes the first fault, in the order injected, that names this request or names none. The stored
// count drops, not the copy's: a fault with count 2 serves two requests and is erased with the
// second.
std::optional<MessageServer::Fault> MessageServer::takeFault(const std::string& requestName) {
  std::lock_guard lock(mutex_);
  for (auto it = faults_.begin(); it != faults_.end(); ++it) {
    if (!it->requestName.empty() && it->requestName != requestName) continue;
    Fault fault = *it;
    if (--it->count <= 0) faults_.erase(it);
    return fault;
  }
  return std::nullopt;
}

// wait_for returns the predicate's value, true once the server is stopping, hence the negation.
// The mutex is released while sleeping, so other requests go on.
bool MessageServer::waitFor(std::chrono::milliseconds delay) {
  std::unique_lock lock(mutex_);
  return !wake_.wait_for(lock, delay, [this] { return stopping_; });
}

std::string MessageServer::encipher(const std::string& plain) const {
  auto out = qkl::tripleDesEncrypt(qkl::byteView(plain), qkl::byteView(key_));
  return out ? qkl::toString(*out) : std::string();
}

// Each call adds a session and leaves the user's earlier ones valid. The role is remembered per
// account, so the next signIn() returns to the one granted last.
std::string MessageServer::grant(int64_t userId, uint64_t accountId) {
  std::string token = randomHex(16);
  std::lock_guard lock(mutex_);
  sessions_[token] = Session{userId, accountId};
  refreshTokens_[randomHex(16)] = Session{userId, accountId};
  lastRole_[accountId] = userId;
  return token;
}

// A bare HTTP status answers what has no usable envelope: 503 without demo data, 400 when the body
// does not decipher, decode or carry a header. After that, refusals from dispatch() travel as
// result codes inside an enciphered 200 reply.
MessageServer::Reply MessageServer::handle(const std::string& body) {
  if (!data_) return {503, ""};
  auto plain = qkl::tripleDesDecrypt(qkl::byteView(body), qkl::byteView(key_));
  if (!plain) return {400, ""};
  QKLRequest request;
  try {
    request.decode(qkl::toString(*plain));
  } catch (const apache::thrift::TException&) {
    return {400, ""};
  }
  if (!request.header()) return {400, ""};
  Context context;
  context.header = request.header();
  context.name = context.header->requestName().value_or("");
  context.body = request.body().value_or("");
  if (options_.onRequest) options_.onRequest(context.name);
  {
    std::lock_guard lock(mutex_);
    // Recorded before a fault is taken, so received() also lists requests that a fault then cuts
    // short.
    received_.emplace_back(context.name, context.header->requestId());
    if (auto it = sessions_.find(context.header->token().value_or("")); it != sessions_.end()) context.session = it->second;
  }

  std::optional<Fault> fault = takeFault(context.name);
  // After its wait a delayed request gets a normal reply. The next four kinds return before
  // dispatch(), so a sign-in, for example, grants no session.
  if (fault && fault->kind == FaultKind::kDelay && !waitFor(fault->delay)) return {503, ""};
  if (fault && fault->kind == FaultKind::kStatus502) return {502, ""};
  if (fault && fault->kind == FaultKind::kEmptyBody) return {200, ""};
  // 13 bytes are not a whole number of 8-byte cipher blocks.
  if (fault && fault->kind == FaultKind::kUndecipherableBody) return {200, std::string(13, '\x5a')};
  if (fault && fault->kind == FaultKind::kGarbageBody) return {200, encipher("\x0c\x00\x01\x08\x00")};

  Outcome outcome = dispatch(context);
  if (fault && fault->kind == FaultKind::kResultCode) {
    outcome.code = fault->resultCode;
    outcome.message = fault->message;
    if (outcome.grantedToken) {
      // A refused sign-in leaves no session behind, though its header still shows the token.
      std::lock_guard lock(mutex_);
      sessions_.erase(*outcome.grantedToken);
    }
  }

  // The reply header: the request's own, with the session fields of this reply.
  auto header = std::make_shared<QKLHeader>(*context.header);
  // The copied header still holds the client's token; it is cleared so that a token appears only
  // when this reply grants a session.
  header->setToken("");
  header->setRefresh_token("");
  header->unsetExt();
  header->unsetAppKey();
  header->setSvrTimestamp(std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch()).count());
  if (outcome.grantedToken) {
    Session session;
    {
      std::lock_guard lock(mutex_);
      // The count() test keeps operator[] from creating a session for a token erased above. The
      // request's own user id then stands in, with account 0.
      session = sessions_.count(*outcome.grantedToken) ? sessions_[*outcome.grantedToken] : Session{header->userId(), 0};
      header->setToken(*outcome.grantedToken);
      for (const auto& [refresh, owner] : refreshTokens_) {
        if (owner.userId == session.userId) header->setRefresh_token(refresh);
      }
    }
    header->setUserId(session.userId);
    if (const auto account = accountWithId(session.accountId)) header->setAccountName(account->accountName);
  }
  std::map<std::string, std::string> ext = outcome.ext;
  if (fault && fault->kind == FaultKind::kExtraExt) ext.insert(fault->ext.begin(), fault->ext.end());
  if (!ext.empty()) header->setExt(std::make_shared<std::map<std::string, std::string>>(std::move(ext)));
  if (fault && fault->kind == FaultKind::kWrongRequestId) header->setRequestId(header->requestId() + 1000);
  if (fault && fault->kind == FaultKind::kWrongRequestName) header->setRequestName(context.name + "X");

  QKLResponse response;
  response.setHeader(header);
  response.setResult(QKLResult::initWithRetCode(outcome.code, outcome.message));
  if (fault && fault->kind == FaultKind::kBadResponseBody) {
    // The explicit length keeps the zero bytes, at which a plain C string would end.
    response.setBody(std::string("\x0b\x00\x01\x00\x00\x10", 6));
  } else if (outcome.body) {
    response.setBody(outcome.body->encode());
  }
  std::string bytes;
  try {
    bytes = response.encode();
  } catch (const apache::thrift::TException& e) {
    std::cerr << "message server: reply to " << context.name << " does not encode: " << e.what() << "\n";
    return {500, ""};
  }
  return {200, encipher(bytes)};
}

// The order matters: sign-in precedes the session check because it has no session yet, and the
// built-in names precede the services, so a service cannot take one over. Opened requests without
// a session run as user 0.
MessageServer::Outcome MessageServer::dispatch(const Context& context) {
  try {
    if (context.name == "LoginReq") return signIn(context);
    bool open = false;
    {
      std::lock_guard lock(mutex_);
      open = openRequests_.count(context.name) > 0;
    }
    if (!context.session && !open) return {kSessionInvalid, "登录已失效，请重新登录", nullptr, std::nullopt};
    const int64_t userId = context.session ? context.session->userId : 0;
    if (context.name == "SwitchUserReq") return switchUser(context);
    if (context.name == "GetClassListReq") {
      auto reply = std::make_shared<QKLGetClassListRsp>();
      reply->setClassList(std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>(data_->classList(userId)));
      return {0, "", reply, std::nullopt};
    }
    if (context.name == "GetPerformanceReportConfigReq") {
      auto reply = std::make_shared<QKLGetPerformanceReportConfigRsp>();
      reply->setBehaviorConfigs(
          std::make_shared<std::map<int64_t, std::shared_ptr<QKLPerformanceReportConfig>>>(data_->behaviourConfigs(userId)));
      return {0, "", reply, std::nullopt};
    }
    if (context.name == "GetExamConfigReq") {
      auto reply = std::make_shared<QKLGetExamConfigRsp>();
      reply->setExamConfig(std::make_shared<std::vector<std::shared_ptr<QKLExamConfig>>>(data_->examConfigs()));
      return {0, "", reply, std::nullopt};
    }
    std::vector<Service> services;
    {
      std::lock_guard lock(mutex_);
      // Services run on a copy, without the lock, because they may call grantSession() or
      // userForToken(), which take the same mutex. The first one to return a value ends the
      // search.
      services = services_;
    }
    for (const Service& service : services) {
      if (auto reply = service(context.name, context.body, userId)) {
        return {reply->code, reply->message, reply->body, reply->grantedToken, reply->ext};
      }
    }
  } catch (const apache::thrift::TException& e) {
    // Covers bodies that do not decode, in built-in handlers and services alike. This 400 is a
    // result code; the HTTP status stays 200.
    return {400, std::string("请求格式错误: ") + e.what(), nullptr, std::nullopt};
  }
  return {kUnknownRequest, "未知请求" + context.name, nullptr, std::nullopt};
}

// A non-empty once-token settles the sign-in, so a rejected one does not fall back to the name. An
// unknown account, a wrong password and an account without roles get the same refusal, which also
// guarantees that front() below has an element.
MessageServer::Outcome MessageServer::signIn(const Context& context) {
  auto request = decodeRequest<QKLLoginReq>(context.body);
  std::optional<DemoData::Account> account;
  if (!request->sdk_token().value_or("").empty()) {
    auto accountId = options_.redeemOnceToken ? options_.redeemOnceToken(*request->sdk_token()) : std::nullopt;
    if (accountId) account = accountWithId(*accountId);
  } else if (!request->userName().value_or("").empty()) {
    account = accountNamed(*request->userName());
    const std::string password = request->password().value_or("");
    if (account && password != account->pwdDigest && qkl::md5Hex(password) != account->pwdDigest) account.reset();
  }
  if (!account || account->userIds.empty()) return {kSignInRefused, "登录凭证无效，请重新登录", nullptr, std::nullopt};

  int64_t userId = account->userIds.front();
  {
    std::lock_guard lock(mutex_);
    if (auto it = lastRole_.find(account->accountId); it != lastRole_.end()) userId = it->second;
  }
  const std::string token = grant(userId, account->accountId);
  auto reply = std::make_shared<QKLLoginRsp>();
  reply->setToken(token);
  reply->setRefresh_token("");
  std::vector<std::shared_ptr<QKLUserInfo>> roles;
  for (int64_t roleId : account->userIds) {
    if (auto info = userInfo(roleId)) roles.push_back(std::move(info));
  }
  reply->setUserInfoList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>(std::move(roles)));
  reply->setIsFirstLogin(false);
  reply->setLoginUserId(userId);
  reply->setIsSelbrook(false);
  return {0, "", reply, token};
}

// Needs context.session, which dispatch() ensures as long as SwitchUserReq is not passed to
// allowWithoutSession(). The role must belong to the session's account. Success grants a further
// session, and the old token keeps its old role.
MessageServer::Outcome MessageServer::switchUser(const Context& context) {
  auto request = decodeRequest<QKLSwitchUserReq>(context.body);
  const std::optional<DemoData::Account> account = accountWithId(context.session->accountId);
  const bool allowed = account && std::find(account->userIds.begin(), account->userIds.end(), request->userId()) !=
                                      account->userIds.end();
  if (!allowed) return {kRoleRefused, "无权切换到该角色", nullptr, std::nullopt};
  const std::string token = grant(request->userId(), account->accountId);
  auto reply = std::make_shared<QKLSwitchUserRsp>();
  reply->setUserId(request->userId());
  reply->setToken(token);
  return {0, "", reply, token};
}

}  // namespace qkl::devserver
