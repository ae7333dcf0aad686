/*
 * Builds the account library, keeps its account, token and clock-offset state, and runs the ping,
 * token refresh and logout exchanges. Construction wires up the dependencies and queues, start()
 * then subscribes to notifications and restores the stored account and records, and initApp()
 * supplies the credentials before the kept records are flushed. Replies come back through session_
 * on the callback queue, results for callers go on to the main queue through deliver(), and
 * records go to recordQueue_ through uploadRecords(). mutex_ guards the state these threads share
 * and is released before keychain writes. Teardown empties the queues in a fixed order.
 */
#include "zavuzuv/ZAVuzuv.h"

#include <cmath>
#include <future>
#include <utility>

#include "foundation/Clock.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/Redact.h"
#include "foundation/RunningInstance.h"
#include "foundation/SerialQueue.h"
#include "platform/Bundle.h"
#include "platform/CurlHttpClient.h"
#include "platform/DataFolder.h"
#include "platform/UserDefaults.h"
#include "zavuzuv/QNRecordStore.h"
#include "zavuzuv/QNRecordText.h"
#include "zavuzuv/Utilities/QNJsonReader.h"
#include "zavuzuv/Utilities/QNKeychain.h"
#include "zavuzuv/Utilities/QNReachability.h"
#include "zavuzuv/Utilities/QNSystem.h"
#include "zavuzuv/Utilities/QNURLSession.h"

namespace {

constexpr const char* kTimeSpanDefaultsKey = "QNSDK-TimeSpan";
// 7 * 86400. ping() compares strictly, so a token with 604799 seconds left is renewed and one with
// 604800 is not.
constexpr double kRefreshBelowSeconds = 604800;  // 7 days

// Wall-clock time with its fraction kept, for comparison with the service's times; callers round
// down themselves. Request durations use monotonicNow_ instead, because the wall clock can be set
// while a request runs.
double secondsSince1970() {
  auto now = qkl::Clock::current().now().time_since_epoch();
  return std::chrono::duration<double>(now).count();
}

// Rejects NaN and the infinities as well as offsets beyond 315576000 seconds (10 * 365.25 * 86400)
// in either direction; the bound itself is accepted. A local clock reset to 1970 against a service
// time of 1700000000 gives an offset of 1700000000, which is refused.
bool saneTimeSpan(double span) { return std::isfinite(span) && std::fabs(span) <= ZAVuzuv::kMaxTimeSpan; }

std::string detailsOf(const qkl::Error& error) {
  return error.userInfo.empty() ? std::string("(null)") : QNRecordText::describe(error.userInfo);
}

}  // namespace

// Absent keys become empty strings, which the constructor reads as "use the default": an empty
// report base takes the account base, and an empty web host means no monitor. The timeout, record
// file and capacity are not read here and keep the values of Config.
ZAVuzuv::Config ZAVuzuv::Config::fromAppConfig(const nlohmann::json& appConfig) {
  Config config;
  auto text = [&appConfig](const char* key) { return QNJsonReader::string(appConfig, key).value_or(""); };
  config.accountBaseUrl = text("accountBaseUrl_sdk");
  config.reportBaseUrl = text("accountReportUrl_sdk");
  config.webHost = text("accountWebHost_sdk");
  config.caFile = text("accountCAFile_sdk");
  return config;
}

std::shared_ptr<ZAVuzuv> ZAVuzuv::sharedSDK() { return qkl::RunningShared<ZAVuzuv>::get("ZAVuzuv::sharedSDK"); }

std::shared_ptr<ZAVuzuv> ZAVuzuv::createFromMainBundle() { return createFromMainBundle(Environment()); }

std::shared_ptr<ZAVuzuv> ZAVuzuv::createFromMainBundle(Environment environment) {
  const nlohmann::json* appConfig = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  // A bundle without "AppConfig" is treated as an empty dictionary, so creation goes on with empty
  // addresses instead of failing here.
  Config config = Config::fromAppConfig(appConfig ? *appConfig : nlohmann::json::object());
  // A relative authority file belongs to the application's resources.
  if (!config.caFile.empty() && std::filesystem::path(config.caFile).is_relative()) {
    // An empty path also counts as relative, so it is excluded above; joined to the resource
    // folder it would no longer mean the system's store.
    config.caFile = (qkl::Bundle::mainBundle()->resourcePath() / config.caFile).string();
  }
  return create(std::move(config), std::move(environment));
}

// Creation takes two steps because start() calls weak_from_this(), which yields a usable reference
// only once a shared_ptr owns the object. The same call in the constructor would give an empty
// reference, and the observers would ignore their notifications.
std::shared_ptr<ZAVuzuv> ZAVuzuv::create(Config config, Environment environment) {
  std::shared_ptr<ZAVuzuv> sdk(new ZAVuzuv(std::move(config), std::move(environment)));
  sdk->start();
  return sdk;
}

std::shared_ptr<ZAVuzuv> ZAVuzuv::create(Config config) { return create(std::move(config), Environment()); }

ZAVuzuv::ZAVuzuv(Config config, Environment environment) : config_(std::move(config)) {
  if (config_.reportBaseUrl.empty()) const_cast<Config&>(config_).reportBaseUrl = config_.accountBaseUrl;
  http_ = environment.http;
  // The authority file matters only for the default client; a client passed in through the
  // environment keeps its own trust settings.
  if (http_ == nullptr) {
    qkl::CurlHttpClient::Options options;
    options.caFile = config_.caFile;
    http_ = std::make_shared<qkl::CurlHttpClient>(std::move(options));
  }
  keychain_ = environment.keychain ? environment.keychain : std::make_shared<QNKeychain>();
  storeTimeSpan_ = environment.storeTimeSpan;
  if (!storeTimeSpan_) {
    storeTimeSpan_ = [](double span) { qkl::UserDefaults::standardUserDefaults().setDouble(span, kTimeSpanDefaultsKey); };
  }
  // Loading is needed just once, so the loader stays local, while storeTimeSpan_ is a member
  // because ping replies write the offset again later.
  auto loadTimeSpan = environment.loadTimeSpan;
  if (!loadTimeSpan) {
    loadTimeSpan = []() -> std::optional<double> {
      auto& defaults = qkl::UserDefaults::standardUserDefaults();
      if (!defaults.hasKey(kTimeSpanDefaultsKey)) return std::nullopt;
      return defaults.doubleForKey(kTimeSpanDefaultsKey);
    };
  }
  // An offset kept by an earlier run that is out of reason would make every request timestamp
  // absurd (or overflow); it is discarded.
  std::optional<double> storedSpan = loadTimeSpan();
  if (storedSpan && !saneTimeSpan(*storedSpan)) {
    QKL_LOG_ERROR("<Error> 丢弃无效的时间差{}", *storedSpan);
    storedSpan.reset();
  }
  // With nothing stored, or a discarded value, the offset starts at 0, which takes the local clock
  // as equal to the service's until a ping reply corrects it.
  timeSpan_ = storedSpan.value_or(0);
  monotonicNow_ = environment.monotonicNow ? environment.monotonicNow : [] { return std::chrono::steady_clock::now(); };
  hostReach_ = environment.hostReach;
  watchNetworkLater_ = environment.watchNetworkLater;
  // Without a monitor or a host, hostReach_ stays null. watchNetwork() then leaves
  // awaitingFirstStatus_ false, so initApp() flushes at once instead of waiting for a status that
  // would not come.
  if (hostReach_ == nullptr && !config_.webHost.empty()) hostReach_ = QNReachability::reachabilityWithHostName(config_.webHost);
  hardwareModel_ = environment.hardwareModel.empty() ? QNSystem::hardwareString() : environment.hardwareModel;
  systemVersion_ = environment.systemVersion.empty() ? QNSystem::systemVersion() : environment.systemVersion;

  std::filesystem::path recordsFile = config_.recordsFile;
  if (recordsFile.empty()) recordsFile = qkl::dataFolder() / "Documents" / "ZAVuzuv_Records.dat";
  records_ = std::make_unique<QNRecordStore>(recordsFile, config_.recordCapacity);

  callbackQueue_ = std::make_unique<qkl::SerialQueue>("zavuzuv.callback");
  recordQueue_ = std::make_unique<qkl::SerialQueue>("zavuzuv.background");
  // The library's own callback queue is created even when the environment supplies an executor; it
  // then just carries no replies.
  qkl::Executor& callbackExecutor = environment.callbackQueue ? *environment.callbackQueue : *callbackQueue_;
  session_ = std::make_unique<QNURLSession>(http_, callbackExecutor, config_.timeout);
}

void ZAVuzuv::start() {
  // The observers capture a weak reference, since a strong one held by the notification center
  // would keep the library alive and its destructor from running.
  std::weak_ptr<ZAVuzuv> weak = weak_from_this();
  auto& center = qkl::NotificationCenter::defaultCenter();
  // Registered before the monitor is started below, so that the first status finds its observer; a
  // flush held back by initApp() depends on that report.
  reachabilityObserver_ = center.addObserver(
      kNetworkQNReachabilityChangedNotification, [weak](const qkl::Notification& notification) {
        auto self = weak.lock();
        auto object = notification.userInfo.find(kQNReachabilityObjectKey);
        if (self == nullptr || object == notification.userInfo.end()) return;
        // The pointer form of any_cast gives null for another type instead of throwing. It matches
        // the exact type only, so the poster has to store a shared_ptr<QNReachability>.
        auto monitor = std::any_cast<std::shared_ptr<QNReachability>>(&object->second);
        if (monitor != nullptr && *monitor != nullptr) self->reachabilityChanged(**monitor);
      });
  activeObserver_ = center.addObserver(qkl::kApplicationDidBecomeActiveNotification, [weak](const qkl::Notification&) {
    if (auto self = weak.lock()) self->rePing();
  });
  // The monitor reports on the main queue, which every library needs for its callbacks anyway.
  qkl::requireMainQueue("ZAVuzuv::create");
  if (!watchNetworkLater_) watchNetwork();

  // The item has a single key with the same name as the item. After logout() it is an empty object
  // without an id, so currentAccountId_ stays 0, the value that stands for "no account"
  // throughout.
  std::optional<Dictionary> current = keychain_->dictionaryFromKeychainWithKey(kCurrentAccountKey);
  std::optional<uint64_t> stored = current ? QNJsonReader::unsignedInteger(*current, kCurrentAccountKey) : std::nullopt;
  if (stored) {
    std::lock_guard<std::mutex> lock(mutex_);
    currentAccountId_ = *stored;
  }
  // The store is read here once; afterwards only the record queue touches it.
  records_->restoreRecords();
}

void ZAVuzuv::watchNetwork() {
  // The flag is set by the first call even when there is no monitor or the start fails, so later
  // calls, such as the one in initApp(), do nothing and do not retry.
  if (std::exchange(networkWatched_, true) || hostReach_ == nullptr) return;
  if (hostReach_->startNotifier()) {
    // Set only when the monitor has started: after a failed start no report is due, and a flush
    // waiting for one would stay pending.
    std::lock_guard<std::mutex> lock(mutex_);
    awaitingFirstStatus_ = true;
  } else {
    QKL_LOG_WARNING("<Warning> the web host's reachability cannot be watched");
  }
}

ZAVuzuv::~ZAVuzuv() {
  reachabilityObserver_.dispose();
  activeObserver_.dispose();
  if (hostReach_ != nullptr && networkWatched_) hostReach_->stopNotifier();
  // Reply handlers hold the library only while they run, so none runs now and those still to come
  // find it gone. The record queue drains first (its tasks may still send a report), then every
  // running request is cancelled, which posts its completion at once, and the callback queue
  // drains, before the session and the state they use go.
  recordQueue_.reset();
  session_->cancelAll();
  // When the last reference was a reply handler's, this runs on the callback queue's own thread,
  // which cannot be joined from itself: it is left to finish the handler that is returning and the
  // cancelled completions already queued, none of which touches the library any more.
  callbackQueue_.reset();
}

void ZAVuzuv::initApp(const std::string& appId, const std::string& appKey) {
  // Covers the watchNetworkLater case. It comes before the flush decision below, which has to know
  // whether a first status is still expected.
  watchNetwork();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    appId_ = appId;
    appKey_ = appKey;
  }
  QKL_LOG_INFO("<Info> 注册APPID:{} APPKey:{}", appId, qkl::redact(appKey));
  {
    // Before the first status the network reads 0, which would send the kept records even when
    // there is no network: the flush waits for the status instead (reachabilityChanged).
    std::lock_guard<std::mutex> lock(mutex_);
    // The test and the request to wait share one lock, the same one reachabilityChanged() takes to
    // clear both flags. If the status arrives first, the flush runs here; if it arrives later, it
    // finds flushAwaitsStatus_ set and runs the flush there. With separate locks the status could
    // slip in between and the flush would be forgotten.
    if (awaitingFirstStatus_) {
      flushAwaitsStatus_ = true;
      return;
    }
  }
  uploadRecords({});
}

std::string ZAVuzuv::appId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appId_;
}

std::string ZAVuzuv::appKey() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return appKey_;
}

// Switching off also forgets the debug address, so switching on again needs a new
// setDebugBaseUrlStr(). To switch on, the two setters may be called in either order: an address
// given while the mode is off is kept, and whichever call completes the pair logs it.
void ZAVuzuv::setDebugMode(bool on) {
  std::lock_guard<std::mutex> lock(mutex_);
  isDebugMode_ = on;
  if (!on) {
    debugBaseUrlStr_.clear();
    QKL_LOG_INFO("<Info> 生产环境：{}", config_.accountBaseUrl);
  } else if (!debugBaseUrlStr_.empty()) {
    QKL_LOG_INFO("<Info> 开发环境：{}", debugBaseUrlStr_);
  }
}

bool ZAVuzuv::isDebugMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return isDebugMode_;
}

void ZAVuzuv::setDebugBaseUrlStr(const std::string& url) {
  std::lock_guard<std::mutex> lock(mutex_);
  debugBaseUrlStr_ = url;
  if (isDebugMode_ && !url.empty()) QKL_LOG_INFO("<Info> 开发环境：{}", url);
}

std::string ZAVuzuv::debugBaseUrlStr() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return debugBaseUrlStr_;
}

std::string ZAVuzuv::getUniqueUUID() const { return QNSystem::getUniqueUUID(*keychain_); }

void ZAVuzuv::setCurrentAccountId(uint64_t accountId) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    currentAccountId_ = accountId;
  }
  // Written after the lock is released, so readers of the account id do not wait for the keychain.
  // The item has the shape start() reads back in the next run.
  keychain_->storeToKeychainWithKey({{kCurrentAccountKey, accountId}}, kCurrentAccountKey);
  QKL_LOG_INFO("<Info> 当前帐号为{}", accountId);
}

uint64_t ZAVuzuv::currentAccountId() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return currentAccountId_;
}

std::string ZAVuzuv::keychainKeyWithAccountId(uint64_t accountId) const {
  return std::string(QNSDKDomain) + "_keychain_" + std::to_string(accountId);
}

// An empty object counts as absent. logout() relies on this: it forgets a token by overwriting its
// item with an empty object.
std::optional<ZAVuzuv::Dictionary> ZAVuzuv::keychainDictionary(const std::string& name) const {
  std::optional<Dictionary> item = keychain_->dictionaryFromKeychainWithKey(name);
  if (!item || !item->is_object() || item->empty()) return std::nullopt;
  return item;
}

// A result of 0 has two meanings, told apart by `error`: an expired token leaves `error`
// untouched, while a missing account or item sets it. Callers must therefore pass an optional that
// is empty, as ping() does.
double ZAVuzuv::getTokenRemainingTimeWithError(std::optional<qkl::Error>* error) const {
  uint64_t accountId = currentAccountId();
  if (accountId == 0) {
    *error = currentAccountNotExistError();
    return 0;
  }
  std::optional<Dictionary> item = keychainDictionary(keychainKeyWithAccountId(accountId));
  if (!item) {
    *error = QNSDKError(kQNSDKErrorNoToken, "token of accountId not exist");
    return 0;
  }
  double expire = QNJsonReader::number(*item, "refreshTokenExpire").value_or(0);
  // Rounds down, then clamps: 600.5 seconds left gives 600, and an expiry 20 seconds ago gives 0.
  // An item without an expiry reads as 0 and so counts as expired.
  double remaining = std::max(0.0, std::floor(expire - secondsSince1970()));
  QKL_LOG_INFO("<Info> 当前帐号Token剩余时长：{:.0f}", remaining);
  return remaining;
}

void ZAVuzuv::storeToken(uint64_t accountId, const Dictionary& body) {
  // A reply without a refresh token leaves the stored one alone: it is still the best we have.
  std::optional<std::string> token = QNJsonReader::string(body, "refreshToken");
  if (!token) {
    QKL_LOG_ERROR("<Error> 回复中没有refreshToken");
    return;
  }
  // The token and its expiry go into one item, so they are replaced together. If the reply lacks
  // the expiry, 0 is stored and the next ping() asks for another renewal.
  Dictionary item = {{"refreshToken", *token},
                     {"refreshTokenExpire", QNJsonReader::number(body, "refreshTokenExpire").value_or(0)}};
  keychain_->storeToKeychainWithKey(item, keychainKeyWithAccountId(accountId));
}

ZAVuzuv::DataTask ZAVuzuv::refreshTokenWithSuccessCallback(SuccessCallback success, ErrorCallback failure) {
  uint64_t accountId = currentAccountId();
  if (accountId == 0) {
    processError(std::move(failure), currentAccountNotExistError());
    return nullptr;
  }
  std::optional<Dictionary> item = keychainDictionary(keychainKeyWithAccountId(accountId));
  // A missing token item does not stop the request: it is sent with an empty token, and the
  // service's answer decides the outcome.
  std::string refreshToken = item ? QNJsonReader::string(*item, "refreshToken").value_or("") : "";
  Dictionary body = {{"accountId", accountId},
                     {"timestamp", requestTimestamp()},
                     {"nonce", *getRandomStringWithLength(32)},
                     {"refreshToken", refreshToken}};
  QKL_LOG_INFO("<Info> 发起续票请求...");
  // Taken before sending and compared when the reply is handled. If the count was 2 here and a
  // logout raises it to 3, the reply's token is refused even if the same account has signed in
  // again by then.
  uint64_t logoutsBefore = logoutCount(accountId);
  return sendCommon("refreshToken", static_cast<int64_t>(accountId), body, failure,
                    [this, accountId, logoutsBefore, success, failure](const Dictionary& reply) {
                      std::optional<Dictionary> replyBody = parseBodyJson(QNJsonReader::string(reply, "body").value_or(""));
                      if (!replyBody) {
                        processError(failure, jsonBadDataFormatError());
                        return;
                      }
                      if (logoutCount(accountId) != logoutsBefore) {
                        // The account logged out meanwhile: its token stays forgotten.
                        processError(failure, currentAccountNotExistError());
                        return;
                      }
                      storeToken(accountId, *replyBody);
                      if (logoutCount(accountId) != logoutsBefore) {
                        // A logout ran between the check and the write (it counts before it
                        // clears): undo the write.
                        keychain_->storeToKeychainWithKey(Dictionary::object(), keychainKeyWithAccountId(accountId));
                        processError(failure, currentAccountNotExistError());
                        return;
                      }
                      // An empty `success` is skipped here because deliver() calls its callback
                      // without testing it. `failure` goes along so that the caller still hears
                      // something if the library is released before the main queue gets to it.
                      if (success) deliver(success, failure);
                    });
}

uint64_t ZAVuzuv::logoutCount(uint64_t accountId) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = logouts_.find(accountId);
  return found == logouts_.end() ? 0 : found->second;
}

void ZAVuzuv::logout() {
  uint64_t accountId = currentAccountId();
  if (accountId == 0) {
    QKL_LOG_INFO("<Info> current accountId not exist");
    return;
  }
  const std::string itemKey = keychainKeyWithAccountId(accountId);
  std::optional<Dictionary> item = keychainDictionary(itemKey);
  if (!item) {
    QKL_LOG_ERROR("<Error> token of accountId not exist");
    return;
  }
  // Built before the local state is cleared, since the request needs the token that the lines
  // below erase.
  Dictionary body = {{"refreshToken", QNJsonReader::string(*item, "refreshToken").value_or("")},
                     {"timestamp", requestTimestamp()},
                     {"nonce", *getRandomStringWithLength(32)},
                     {"accountId", accountId}};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Counting comes before the keychain is cleared so that a concurrent refresh cannot leave its
    // token behind. If the refresh writes before the clearing, the clearing erases the token; if
    // it writes after, its second check sees the raised count and undoes the write.
    ++logouts_[accountId];
    currentAccountId_ = 0;
  }
  keychain_->storeToKeychainWithKey(Dictionary::object(), itemKey);
  keychain_->storeToKeychainWithKey(Dictionary::object(), kCurrentAccountKey);

  QKL_LOG_INFO("<Info> 发起退出请求...");
  auto started = monotonicNow_();
  std::weak_ptr<ZAVuzuv> weak = weak_from_this();
  // The account is already signed out locally, so the outcome is only logged and recorded. A
  // transport failure makes a "netError" record and an unreadable reply an "error" record; neither
  // brings the account back.
  send("logout", static_cast<int64_t>(accountId), body, [weak, started](qkl::Bytes data, std::optional<qkl::Error> error) {
    auto self = weak.lock();
    if (self == nullptr) return;
    if (error) {
      QKL_LOG_ERROR("<Error> 处理网络错误{}", detailsOf(*error));
      self->uploadRecords({self->errorRecordWithType("netError", "logout", error)});
      return;
    }
    // With exceptions switched off, malformed JSON yields a discarded value, which is not an
    // object. The one test below thus catches broken text as well as valid JSON of another kind,
    // such as an array.
    Dictionary reply = Dictionary::parse(data.begin(), data.end(), nullptr, false);
    if (!reply.is_object()) {
      QKL_LOG_ERROR("<Error> 处理网络错误{}", detailsOf(jsonBadDataFormatError()));
      self->uploadRecords({self->errorRecordWithType("error", "logout", jsonBadDataFormatError())});
      return;
    }
    std::optional<qkl::Error> refused = self->errorFromResponseResult(reply);
    // Success is judged by the code and not by the absence of an error: both a reply without an
    // error and an error with code 0 count as accepted. A nonzero code implies that `refused`
    // holds a value, so it can be dereferenced below.
    int64_t code = refused ? refused->code : 0;
    if (code != 0) {
      QKL_LOG_ERROR("<Error> 处理业务错误{}", detailsOf(*refused));
    } else {
      QKL_LOG_INFO("<Info> 后台退出成功");
    }
    self->uploadRecords({self->apiRecordWithApiName("logout", code, self->secondsSince(started))});
  });
}

void ZAVuzuv::ping() {
  auto started = monotonicNow_();
  std::weak_ptr<ZAVuzuv> weak = weak_from_this();
  // Sent with account id 0 and no body, so it works before anyone has signed in and the frame's
  // head names no account.
  send("ping", 0, std::nullopt, [weak, started](qkl::Bytes data, std::optional<qkl::Error> error) {
    auto self = weak.lock();
    if (self == nullptr) return;
    if (error) {
      self->uploadRecords({self->errorRecordWithType("netError", "ping", error)});
      return;
    }
    Dictionary reply = Dictionary::parse(data.begin(), data.end(), nullptr, false);
    if (!reply.is_object()) {
      self->uploadRecords({self->errorRecordWithType("error", "ping", jsonBadDataFormatError())});
      return;
    }
    if (const Dictionary* head = QNJsonReader::member(reply, "head")) self->dealUploadPolicyWithResponseHead(*head);
    QKL_LOG_INFO("<Info> 校验时间戳成功");
    std::optional<Dictionary> body = self->parseBodyJson(QNJsonReader::string(reply, "body").value_or(""));
    // Without the service's time, or with a time out of reason, the offset keeps its value.
    std::optional<double> serviceTime = body ? QNJsonReader::number(*body, "timestamp") : std::nullopt;
    if (serviceTime) {
      // Positive when the service is ahead. A service time of 1000100 against a local 1000040.6
      // differs by 59.4 and is kept as 59; since this rounds down, a difference of -0.5 becomes
      // -1. requestTimestamp() adds the result to the local time.
      double span = std::floor(*serviceTime - secondsSince1970());
      if (saneTimeSpan(span)) {
        {
          std::lock_guard<std::mutex> lock(self->mutex_);
          self->timeSpan_ = span;
        }
        // Called outside the lock because it may be a function supplied by the environment; one
        // that called back into an accessor such as timeSpan() would deadlock on the non-recursive
        // mutex_.
        self->storeTimeSpan_(span);
      } else {
        QKL_LOG_ERROR("<Error> 服务器时间不合理: {}", *serviceTime);
      }
    }
    if (std::optional<std::string> ip = body ? QNJsonReader::string(*body, "IP") : std::nullopt) {
      std::lock_guard<std::mutex> lock(self->mutex_);
      self->ip_ = *ip;
    }
    std::optional<qkl::Error> refused = self->errorFromResponseResult(reply);
    self->uploadRecords({self->apiRecordWithApiName("ping", refused ? refused->code : 0, self->secondsSince(started))});
  });

  // Runs right after the ping is sent, without waiting for its reply, so a refresh started here
  // may still carry the offset known before.
  if (currentAccountId() != 0) {
    std::optional<qkl::Error> error;
    double remaining = getTokenRemainingTimeWithError(&error);
    // A missing token item sets `error` and starts no refresh, whereas an expired token reports 0
    // seconds without an error and does.
    if (!error && remaining < kRefreshBelowSeconds) {
      refreshTokenWithSuccessCallback([] { QKL_LOG_INFO("<Info> 自动续票成功"); }, nullptr);
    }
  }
}

void ZAVuzuv::reachabilityChanged(const QNReachability& monitor) {
  // The status is stored before the flush is released, so the records are sent by the state of the
  // network just reported and not by the initial 0.
  setNetworkStatus(monitor.currentReachabilityStatus());
  bool flush = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    awaitingFirstStatus_ = false;
    // Reading and clearing in one step makes the held-back flush run once; later status changes
    // find the flag false.
    flush = std::exchange(flushAwaitsStatus_, false);
  }
  if (flush) uploadRecords({});
}

double ZAVuzuv::timeSpan() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return timeSpan_;
}

std::optional<std::string> ZAVuzuv::ip() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ip_;
}

int64_t ZAVuzuv::uploadPolicy() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return uploadPolicy_;
}

void ZAVuzuv::setUploadPolicy(int64_t policy) {
  std::lock_guard<std::mutex> lock(mutex_);
  uploadPolicy_ = policy;
}

int64_t ZAVuzuv::networkStatus() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return networkStatus_;
}

void ZAVuzuv::setNetworkStatus(int64_t status) {
  std::lock_guard<std::mutex> lock(mutex_);
  networkStatus_ = status;
}

// `callback` must not be empty, since it is called untested. The library is locked for the length
// of the call, so it cannot be destroyed while the callback runs, even if the callback drops the
// caller's last reference.
void ZAVuzuv::deliver(std::function<void()> callback, ErrorCallback lost) const {
  auto main = qkl::requireMainQueue("ZAVuzuv::deliver");
  if (main == nullptr) return;
  // A callback that reaches the main queue after the library is gone is dropped; its request's
  // failure callback hears that the answer was lost instead.
  main->post([weak = weak_from_this(), callback = std::move(callback), lost = std::move(lost)] {
    if (auto self = weak.lock()) {
      callback();
    } else if (lost) {
      lost(qkl::lostError());
    }
  });
}

// Static and without a reference to the library, so it can still report a lost answer when no
// instance is left.
void ZAVuzuv::deliverLost(ErrorCallback failure) {
  if (!failure) return;
  auto main = qkl::requireMainQueue("ZAVuzuv::deliverLost");
  if (main == nullptr) return;
  main->post([failure = std::move(failure)] { failure(qkl::lostError()); });
}

double ZAVuzuv::secondsSince(std::chrono::steady_clock::time_point start) const {
  return std::chrono::duration<double>(monotonicNow_() - start).count();
}

// Relies on the queue being serial: the marker runs only after everything posted earlier.
// Capturing the local promise by reference works because this call does not return before the
// marker has run.
void ZAVuzuv::waitForRecordQueue() const {
  std::promise<void> done;
  recordQueue_->post([&done] { done.set_value(); });
  done.get_future().wait();
}

// The callback queue is waited for first because reply handlers post records to the record queue.
// In the reverse order a handler still running could queue a record after the record queue had
// been found idle.
void ZAVuzuv::waitForIdle() const {
  std::promise<void> handled;
  callbackQueue_->post([&handled] { handled.set_value(); });
  handled.get_future().wait();
  waitForRecordQueue();
}
