#include "shell/QKLPushManager.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/RunningInstance.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/config/ConfigTypes.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLCountRules.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"

namespace {

constexpr const char* kMain = "main";
constexpr const char* kFeed = "feed";
constexpr const char* kLesson = "lesson";
constexpr const char* kProfile = "profile";
constexpr const char* kMyFeed = "feed.newMyFeed";
constexpr const char* kNewFeed = "feed.newFeed";
constexpr const char* kGroupChat = "chat.groupChat";
constexpr int32_t kVisitorRole = 7;

bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

std::mutex& sharedMutex() {
  static std::mutex mutex;
  return mutex;
}
std::shared_ptr<QKLPushManager>& sharedSlot() {
  static std::shared_ptr<QKLPushManager> manager;
  return manager;
}

}  // namespace

std::shared_ptr<QKLPushManager> QKLPushManager::create(Environment environment) {
  std::shared_ptr<QKLPushManager> manager(new QKLPushManager(std::move(environment)));
  manager->self_ = manager;
  manager->start();
  return manager;
}

QKLPushManager::QKLPushManager(Environment environment) : environment_(std::move(environment)) {}

QKLPushManager::~QKLPushManager() { ++feedbackGeneration_; }

std::shared_ptr<QKLPushManager> QKLPushManager::sharedInstance() {
  std::lock_guard lock(sharedMutex());
  return sharedSlot();
}

void QKLPushManager::setSharedInstance(std::shared_ptr<QKLPushManager> manager) {
  std::lock_guard lock(sharedMutex());
  sharedSlot() = std::move(manager);
}

void QKLPushManager::start() {
  std::weak_ptr<QKLPushManager> weak = self_;
  for (const QKLCountChannel* channel : {&remoteNoticeMyFeed_, &remoteNoticeNewFeed_, &remoteNoticePluginFeed_,
                                         &remoteNoticeCourse_, &remoteNoticeProfile_}) {
    subscriptions_ += channel->keys().subscribeNext([weak](const std::optional<std::string>& key) {
      auto self = weak.lock();
      if (!self || !key) return;
      self->clearPushCountWithKey(key).subscribe([](const bool&) {}, [](const qkl::Error&) {}, [] {});
    });
  }
  autoFetchFeedbackNewReplies();
}

bool QKLPushManager::signedIn() const { return environment_.login != nullptr && environment_.login->hasLogin(); }

int64_t QKLPushManager::loginUserId() const {
  if (!environment_.profile || !environment_.profile->loginUser()) return 0;
  return environment_.profile->loginUser()->userId();
}

int32_t QKLPushManager::loginRole() const {
  if (!environment_.profile || !environment_.profile->loginUser()) return 0;
  return environment_.profile->loginUser()->role();
}

// ----- Device token, binding and report

void QKLPushManager::initPushWithLaunchOptions(const nlohmann::json& launchOptions) {
  auto& push = *environment_.pushClient;
  push.startApp(environment_.pushAccessId, environment_.pushAccessKey);
  std::weak_ptr<QKLPushManager> weak = self_;
  std::weak_ptr<qkl::PushClient> client = environment_.pushClient;
  push.setReregistrationCallback([weak, client] {
    auto push = client.lock();
    if (!push || push->isUnRegisterStatus()) return;
    qkl::runOnMainThread([weak] {
      if (auto self = weak.lock()) self->registerPush();
    });
  });
  push.setAccount("*");
  push.handleLaunching(launchOptions, [](std::optional<qkl::Error> error) {
    if (error) QKL_LOG_WARNING("push launch handling failed: {}", error->reason);
  });
  push.setNotificationHandler([weak](const nlohmann::json& payload) {
    if (auto self = weak.lock()) self->didReceiveRemoteNotification(payload);
  });
}

void QKLPushManager::registerPush() {
  std::weak_ptr<QKLPushManager> weak = self_;
  environment_.pushClient->registerForRemoteNotifications([weak](const qkl::Bytes& token) {
    auto self = weak.lock();
    if (!self) return;
    self->setDeviceToken(token);
    self->registerPushDevice();
  });
}

void QKLPushManager::setDeviceToken(const std::optional<qkl::Bytes>& token) {
  if (token) deviceToken_ = token;
  saveDeviceToken();
}

void QKLPushManager::saveDeviceToken() {
  if (deviceToken_ && environment_.userDefaults) environment_.userDefaults->setData(*deviceToken_, kDeviceTokenKey);
}

void QKLPushManager::restoreDeviceToken() {
  if (deviceToken_ || !environment_.userDefaults) return;
  setDeviceToken(environment_.userDefaults->dataForKey(kDeviceTokenKey));
}

void QKLPushManager::registerPushDevice() {
  restoreDeviceToken();
  if (!deviceToken_ || loginUserId() == 0) return;
  auto& push = *environment_.pushClient;
  char account[32];
  std::snprintf(account, sizeof account, "%" PRId64, loginUserId());
  push.setAccount(account);
  push.setChannel(environment_.channel);
  std::weak_ptr<QKLPushManager> weak = self_;
  push.registerDevice(*deviceToken_, [weak](std::optional<qkl::Error> error) {
    if (error) {
      QKL_LOG_WARNING("push device registration failed: {}", error->reason);
      return;
    }
    if (auto self = weak.lock()) self->registerPushTokenToServer();
  });
}

void QKLPushManager::registerPushTokenToServer() {
  if (!deviceToken_) return;
  const std::optional<std::string> clientId = environment_.pushClient->deviceTokenString(*deviceToken_);
  if (!clientId) return;
  environment_.session->sendHttpRequest(QKLReportPushInfoReq::initWithClientId(*clientId))
      .subscribe([](const std::shared_ptr<qkl::ProtocolStruct>&) {}, [](const qkl::Error&) {}, [] {});
}

void QKLPushManager::unRegisterPush() {
  auto& push = *environment_.pushClient;
  push.setAccount("*");
  if (deviceToken_) push.registerDevice(*deviceToken_, [](std::optional<qkl::Error>) {});
}

// ----- Count sync

void QKLPushManager::syncPush() {
  if (!signedIn() || loginUserId() == 0) return;
  // A push that comes while a sync is out may have changed counts after the server answered it:
  // one more sync follows that one.
  if (isSyncing_) {
    syncAgain_ = true;
    return;
  }
  isSyncing_ = true;
  syncAgain_ = false;
  changedDuringSync_.clear();
  std::weak_ptr<QKLPushManager> weak = self_;
  environment_.session->send<VQSyncCountRsp>(std::make_shared<VQSyncCountReq>())
      .subscribe(
          [weak](const std::shared_ptr<VQSyncCountRsp>& reply) {
            auto self = weak.lock();
            if (!self) return;
            self->applySyncReply(reply ? reply->countList() : nullptr);
          },
          [weak](const qkl::Error& error) {
            auto self = weak.lock();
            if (!self) return;
            QKL_LOG_INFO("count sync failed ({}): counts kept", error.code);
            self->isSyncing_ = false;
            self->syncAgainIfAsked();
          },
          [] {});
}

void QKLPushManager::applySyncReply(const std::shared_ptr<QKLCountList>& counts) {
  // The store is rebuilt only now that the server answered: the reply's keys, plus the keys set
  // on the phone while the request was out.
  std::map<std::string, QKLCountListRef> store;
  for (const std::string& key : changedDuringSync_) {
    if (auto it = remoteDict_.find(key); it != remoteDict_.end()) store[key] = it->second;
  }
  if (counts) {
    for (const auto& count : *counts) {
      if (!count || !count->key()) continue;
      auto& list = store[*count->key()];
      list = std::make_shared<QKLCountList>();
      list->push_back(count);
    }
  }
  remoteDict_ = std::move(store);
  changedDuringSync_.clear();
  isSyncing_ = false;
  dispatchRemoteNotice();
  noticeTabbarToUpdateRedDot();
  syncAgainIfAsked();
}

void QKLPushManager::syncAgainIfAsked() {
  if (!syncAgain_) return;
  syncAgain_ = false;
  syncPush();
}

void QKLPushManager::setLocalList(const std::string& key, QKLCountListRef list) {
  remoteDict_[key] = std::move(list);
  if (isSyncing_) changedDuringSync_.insert(key);
}

QKLCountListRef QKLPushManager::fetchUserCountWithKey(const std::optional<std::string>& key) const {
  if (!key) return nullptr;
  auto it = remoteDict_.find(*key);
  return it == remoteDict_.end() ? nullptr : it->second;
}

qkl::ProfileCountSource::Counts QKLPushManager::fetchUserCountWithKey(const std::string& key) const {
  return fetchUserCountWithKey(std::optional<std::string>(key));
}

// ----- Dispatch, badge and dots

void QKLPushManager::dispatchRemoteNotice() {
  // A listener may send a key back from inside its handler, which clears and dispatches again:
  // walk a snapshot.
  const auto snapshot = remoteDict_;
  for (const auto& [key, list] : snapshot) {
    if (startsWith(key, kMain)) {
      remoteNoticePluginFeed_.sendList(list);
    } else if (key == kMyFeed) {
      remoteNoticeMyFeed_.sendList(list);
    } else if (key == kNewFeed) {
      remoteNoticeNewFeed_.sendList(list);
    } else if (startsWith(key, kLesson)) {
      remoteNoticeCourse_.sendList(list);
    } else if (startsWith(key, kProfile)) {
      remoteNoticeProfile_.sendList(list);
    }
  }
  auto& push = *environment_.pushClient;
  push.setApplicationIconBadgeNumber(1);
  push.setApplicationIconBadgeNumber(calculateUnreadBadgeNumber());
}

int64_t QKLPushManager::calculateUnreadBadgeNumber() const {
  int64_t total = 0;
  for (const auto& [key, list] : remoteDict_) {
    if (!list) continue;
    for (const auto& count : *list) {
      if (!count || count->type() != 2) continue;
      const std::string recordKey = count->key().value_or("");
      if (!startsWith(recordKey, kMain) || recordKey == kGroupChat) continue;
      // A negative count lowers the others' sum; the sum saturates rather than wraps.
      const int64_t value = QKLCountRules::integerValue(count->value());
      if (__builtin_add_overflow(total, value, &total)) total = value > 0 ? INT64_MAX : INT64_MIN;
    }
  }
  // The icon shows no negative badge.
  return std::max<int64_t>(total, 0);
}

void QKLPushManager::noticeTabbarToUpdateRedDot() {
  const bool visitor = loginRole() == kVisitorRole;
  std::vector<qkl::TabbarDotModel> models(4);
  const int64_t indexes[2][4] = {{0, 1, 2, 3}, {-1, -1, 1, 2}};
  for (size_t i = 0; i < 4; ++i) models[i].tabIndex = indexes[visitor ? 1 : 0][i];
  const char* prefixes[4] = {kMain, kFeed, kLesson, kProfile};
  for (const auto& [key, list] : remoteDict_) {
    if (!list || list->empty()) continue;
    for (size_t i = 0; i < 4; ++i) {
      if (!startsWith(key, prefixes[i])) continue;
      for (const auto& count : *list) {
        if (count && QKLCountRules::shows(*count)) models[i].count += 1;
      }
      break;
    }
  }
  if (environment_.conversationPlugins) {
    for (const auto& count : environment_.conversationPlugins()) {
      if (count && QKLCountRules::shows(*count)) models[0].count += 1;
    }
  }
  remoteNoticeTabbar_.leadingTerminal().sendNext(std::make_shared<std::vector<qkl::TabbarDotModel>>(std::move(models)));
}

void QKLPushManager::clearAllRedDotOfTabbar() {
  std::vector<qkl::TabbarDotModel> models = {{0, 0}, {1, 0}, {2, 0}};
  remoteNoticeTabbar_.leadingTerminal().sendNext(std::make_shared<std::vector<qkl::TabbarDotModel>>(std::move(models)));
}

qkl::Signal<QKLPushManager::Dots> QKLPushManager::remoteNoticeTabbar() {
  remoteNoticeTabbar_.leadingTerminal().sendNext(nullptr);
  return remoteNoticeTabbar_.followingTerminal().signal().filter([](const Dots& dots) { return dots != nullptr; });
}

void QKLPushManager::doubleTapTabbar(int index) {
  if (index >= 0) doubleTapTabbar_.leadingTerminal().sendNext(static_cast<uint64_t>(index));
}

// ----- Clearing and local records

qkl::Signal<bool> QKLPushManager::clearPushCountWithKey(const std::optional<std::string>& key) {
  std::weak_ptr<QKLPushManager> weak = self_;
  return qkl::Signal<bool>::create([weak, key](const qkl::Subscriber<bool>& subscriber) -> qkl::Disposable {
           auto self = weak.lock();
           if (!self) {
             subscriber.sendCompleted();
             return qkl::Disposable();
           }
           QKLCountListRef list = self->fetchUserCountWithKey(key);
           // The server is asked to clear whenever any record was still showing as not clear.
           bool someNotClear = false;
           if (list) {
             for (const auto& count : *list) {
               if (!count) continue;
               if (key && !key->empty() && count->key() != key) continue;
               switch (count->type()) {
                 case 1:
                 case 3:
                   if (count->value()) someNotClear = true;
                   count->setValue(std::nullopt);
                   break;
                 case 2:
                   if (count->value() != std::optional<std::string>("0")) someNotClear = true;
                   count->setValue(std::string("0"));
                   break;
                 default:
                   break;
               }
             }
           }
           self->noticeTabbarToUpdateRedDot();
           self->dispatchRemoteNotice();
           if (!someNotClear || !key) {
             subscriber.sendCompleted();
             return qkl::Disposable();
           }
           return self->environment_.session->sendHttpRequest(VQClearCountReq::initWithKey(*key))
               .subscribe([](const std::shared_ptr<qkl::ProtocolStruct>&) {},
                          [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
                          [subscriber] { subscriber.sendCompleted(); });
         })
      .deliverOnMainThread();
}

void QKLPushManager::updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count) {
  if (!count || !count->key()) return;
  setLocalList(*count->key(), std::make_shared<QKLCountList>(QKLCountList{count}));
}

void QKLPushManager::updatePushDataFromSessionList(const std::shared_ptr<QKLCountList>& counts) {
  if (!counts) return;
  for (const auto& count : *counts) {
    if (count && count->key()) setLocalList(*count->key(), std::make_shared<QKLCountList>(QKLCountList{count}));
  }
  noticeTabbarToUpdateRedDot();
}

void QKLPushManager::fakeRemoteNoticeWithUserCount(const std::shared_ptr<VQCount>& count) {
  if (!count || !count->key()) return;
  if (count->content()) count->setContent(QKLCountRules::shortContent(*count->content()));
  const std::string key = *count->key();
  QKLCountListRef list = fetchUserCountWithKey(key);
  if (!list) {
    list = std::make_shared<QKLCountList>(QKLCountList{count});
  } else if (list->empty()) {
    list->push_back(count);
  } else {
    (*list)[0] = count;
  }
  setLocalList(key, list);
  dispatchRemoteNotice();
}

std::shared_ptr<VQCount> QKLPushManager::totalNoticeCount() const {
  auto first = [this](const char* key) -> std::shared_ptr<VQCount> {
    QKLCountListRef list = fetchUserCountWithKey(std::optional<std::string>(key));
    return list && !list->empty() ? list->front() : nullptr;
  };
  const std::shared_ptr<VQCount> school = first("main.schoolNotice");
  const std::shared_ptr<VQCount> klass = first("main.classNotice");
  const int64_t schoolTime = school ? school->time() : 0;
  const int64_t classTime = klass ? klass->time() : 0;
  const std::shared_ptr<VQCount>& chosen = classTime > schoolTime ? klass : school;
  if (!chosen) return nullptr;
  auto copy = chosen->copy();
  const int64_t sum = (school ? QKLCountRules::integerValue(school->value()) : 0) +
                      (klass ? QKLCountRules::integerValue(klass->value()) : 0);
  copy->setValue(std::to_string(sum));
  return copy;
}

// ----- Feedback poll

double QKLPushManager::feedbackPollSeconds() const {
  return environment_.feedbackPollSeconds > 0 ? environment_.feedbackPollSeconds : kFeedbackPollSeconds;
}

void QKLPushManager::autoFetchFeedbackNewReplies() {
  const uint64_t generation = ++feedbackGeneration_;
  auto main = qkl::requireMainQueue("QKLPushManager");
  if (!main) return;
  std::weak_ptr<QKLPushManager> weak = self_;
  main->postAfter(std::chrono::duration_cast<qkl::MainQueue::Duration>(std::chrono::duration<double>(feedbackPollSeconds())),
                  [weak, generation] {
                    if (auto self = weak.lock()) self->pollFeedback(generation);
                  });
}

void QKLPushManager::pollFeedback(uint64_t generation) {
  if (generation != feedbackGeneration_) return;
  std::weak_ptr<QKLPushManager> weak = self_;
  auto main = qkl::requireMainQueue("QKLPushManager");
  if (!main) return;
  main->postAfter(std::chrono::duration_cast<qkl::MainQueue::Duration>(std::chrono::duration<double>(feedbackPollSeconds())),
                  [weak, generation] {
                    if (auto self = weak.lock()) self->pollFeedback(generation);
                  });
  if (!environment_.feedback) return;
  // The feedback client may answer on a thread of its own: the answer is taken on the main thread.
  environment_.feedback->fetchNewReplies([weak](const std::optional<qkl::Error>& error) {
    qkl::runOnMainThread([weak, error] {
      auto self = weak.lock();
      if (!self) return;
      if (self->environment_.feedback->newReplyCount() > 0) {
        auto list = std::make_shared<QKLCountList>(
            QKLCountList{VQCount::initWithKey(kFeedbackReplyKey, 3, std::string("new"), std::nullopt, 0)});
        self->setLocalList(kFeedbackReplyKey, list);
        self->remoteNoticeProfile_.sendList(list);
        self->noticeTabbarToUpdateRedDot();
      }
      self->feedbackNewRepliesDidChanged_.sendNext(error);
    });
  });
}

// ----- Received notifications

void QKLPushManager::didReceiveRemoteNotification(const nlohmann::json& payload) {
  syncPush();
  if (notificationHandler_) {
    notificationHandler_(payload);
    return;
  }
  pendingNotifications_.push_back(payload);
  if (pendingNotifications_.size() > kPendingNotificationLimit) pendingNotifications_.pop_front();
}

void QKLPushManager::setNotificationHandler(std::function<void(const nlohmann::json& payload)> handler) {
  notificationHandler_ = std::move(handler);
  while (notificationHandler_ && !pendingNotifications_.empty()) {
    nlohmann::json payload = std::move(pendingNotifications_.front());
    pendingNotifications_.pop_front();
    notificationHandler_(payload);
  }
}
