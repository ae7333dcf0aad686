#ifndef QKL_SHELL_QKLPUSHMANAGER_H_
#define QKL_SHELL_QKLPUSHMANAGER_H_

#include <nlohmann/json.hpp>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "common/ProfileCountSource.h"
#include "common/TabDotSource.h"
#include "foundation/Channel.h"
#include "foundation/Bytes.h"
#include "foundation/Disposable.h"
#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "platform/FeedbackClient.h"
#include "platform/PushClient.h"
#include "shell/QKLCountChannel.h"

class QKLLoginManager;
class QKLThriftSession;
class QKLUserProfileManager;
namespace qkl {
class UserDefaults;
}

// Joins the device to the push service and keeps the unread counts of the whole client. It
// binds the device token to the signed-in user and reports it to the message server; it holds
// the count store (count key -> list of VQCount, learned from the count sync, from plugin lists
// or made on the phone) and feeds from it the five area channels, the tab dots and the icon
// badge; it clears a count when a screen sends its key back; it polls the feedback service every
// 300 s.
//
// A count sync replaces the store only once the server answered; a failed sync leaves the store
// as it was. Keys set locally while a sync is out survive its reply unless the reply names them.
//
// Main thread only: request outcomes, timers and channel sends all happen there.
// REQUIRES: a main queue is installed; the collaborators outlive the manager.
class QKLPushManager final : public qkl::TabDotSource, public qkl::ProfileCountSource {
 public:
  struct Environment {
    QKLThriftSession* session = nullptr;          // REQUIRES: not null before a sync, clear or report
    QKLLoginManager* login = nullptr;             // none: nobody is ever signed in
    QKLUserProfileManager* profile = nullptr;     // none: no login user
    std::shared_ptr<qkl::PushClient> pushClient;  // REQUIRES: not null
    std::shared_ptr<qkl::FeedbackClient> feedback;  // none: the poll asks nobody
    // Seconds between two feedback polls; 0 or less: kFeedbackPollSeconds.
    double feedbackPollSeconds = 0;
    qkl::UserDefaults* userDefaults = nullptr;    // none: the token is not kept
    // The count records of the chat conversation rows; none: no conversations.
    std::function<QKLCountList()> conversationPlugins;
    uint64_t pushAccessId = 0;
    std::string pushAccessKey;
    std::string channel;
  };

  static constexpr const char* kDeviceTokenKey = "Push_DeviceToken";
  static constexpr const char* kFeedbackReplyKey = "profile.feedbackReply";
  static constexpr double kFeedbackPollSeconds = 300;
  // Notifications kept while no handler is installed.
  static constexpr size_t kPendingNotificationLimit = 32;

  // Makes the store, the channels and the subject, listens on the area channels and starts the
  // feedback poll.
  static std::shared_ptr<QKLPushManager> create(Environment environment);
  ~QKLPushManager() override;

  QKLPushManager(const QKLPushManager&) = delete;
  QKLPushManager& operator=(const QKLPushManager&) = delete;

  // The running manager; nullptr when none is installed.
  static std::shared_ptr<QKLPushManager> sharedInstance();
  static void setSharedInstance(std::shared_ptr<QKLPushManager> manager);

  void initPushWithLaunchOptions(const nlohmann::json& launchOptions);
  void registerPush();
  void setDeviceToken(const std::optional<qkl::Bytes>& token);
  void saveDeviceToken();
  void restoreDeviceToken();
  void registerPushDevice();
  void registerPushTokenToServer();
  void unRegisterPush();

  void syncPush();
  QKLCountListRef fetchUserCountWithKey(const std::optional<std::string>& key) const;
  void dispatchRemoteNotice();
  // The sum of the number records of the "main" keys; never below 0.
  int64_t calculateUnreadBadgeNumber() const;
  void noticeTabbarToUpdateRedDot();
  void clearAllRedDotOfTabbar();
  // Clears the records of `key` locally and, when any of them was not clear yet, on the server.
  // Each subscription clears; events on the main thread.
  qkl::Signal<bool> clearPushCountWithKey(const std::optional<std::string>& key);
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& count);
  void updatePushDataFromSessionList(const std::shared_ptr<QKLCountList>& counts);
  void fakeRemoteNoticeWithUserCount(const std::shared_ptr<VQCount>& count);
  std::shared_ptr<VQCount> totalNoticeCount() const;
  void autoFetchFeedbackNewReplies();

  // A received notification: syncs the counts, then hands the payload to the handler. Payloads
  // that arrive before a handler is installed wait for it (the oldest are dropped past
  // kPendingNotificationLimit) and reach it in order when it is installed.
  void didReceiveRemoteNotification(const nlohmann::json& payload);
  void setNotificationHandler(std::function<void(const nlohmann::json& payload)> handler);

  // The device's push client; the application clears the icon badge through it on return to the
  // foreground.
  const std::shared_ptr<qkl::PushClient>& pushClient() const { return environment_.pushClient; }

  bool isSyncing() const { return isSyncing_; }
  const std::optional<qkl::Bytes>& deviceToken() const { return deviceToken_; }

  const QKLCountChannel& remoteNoticeMyFeed() const { return remoteNoticeMyFeed_; }
  const QKLCountChannel& remoteNoticeNewFeed() const { return remoteNoticeNewFeed_; }
  const QKLCountChannel& remoteNoticePluginFeed() const { return remoteNoticePluginFeed_; }
  const QKLCountChannel& remoteNoticeCourse() const { return remoteNoticeCourse_; }
  const QKLCountChannel& remoteNoticeProfileChannel() const { return remoteNoticeProfile_; }
  // Every completed feedback poll: its error, or none.
  qkl::Signal<std::optional<qkl::Error>> feedbackNewRepliesDidChanged() const {
    return feedbackNewRepliesDidChanged_.signal();
  }

  // The tab dots: the manager sends on the leading terminal; the following terminal hands the
  // latest array to a new listener.
  const qkl::Channel<Dots>& remoteNoticeTabbarChannel() const { return remoteNoticeTabbar_; }
  // Re-tapped tabs: the tab bar sends on the leading terminal, screens listen on the following one.
  const qkl::Channel<std::optional<uint64_t>>& doubleTapTabbarChannel() const { return doubleTapTabbar_; }

  // TabDotSource: the dot arrays sent from now on (a stale array is not replayed), and a re-tap.
  qkl::Signal<Dots> remoteNoticeTabbar() override;
  void doubleTapTabbar(int index) override;

  // ProfileCountSource.
  Counts fetchUserCountWithKey(const std::string& key) const override;
  qkl::Signal<Counts> remoteNoticeProfile() const override { return remoteNoticeProfile_.lists(); }

 private:
  explicit QKLPushManager(Environment environment);
  void start();
  bool signedIn() const;
  int64_t loginUserId() const;
  int32_t loginRole() const;
  void applySyncReply(const std::shared_ptr<QKLCountList>& counts);
  void syncAgainIfAsked();
  void setLocalList(const std::string& key, QKLCountListRef list);
  void pollFeedback(uint64_t generation);
  double feedbackPollSeconds() const;

  const Environment environment_;
  std::weak_ptr<QKLPushManager> self_;

  std::map<std::string, QKLCountListRef> remoteDict_;
  bool isSyncing_ = false;
  bool syncAgain_ = false;  // a sync was asked for while one was out
  // Keys set locally while a sync is out; they outlive its reply unless it names them.
  std::set<std::string> changedDuringSync_;
  uint64_t feedbackGeneration_ = 0;  // a new poll makes the earlier timer's fires stale
  std::optional<qkl::Bytes> deviceToken_;

  QKLCountChannel remoteNoticeMyFeed_;
  QKLCountChannel remoteNoticeNewFeed_;
  QKLCountChannel remoteNoticePluginFeed_;
  QKLCountChannel remoteNoticeCourse_;
  QKLCountChannel remoteNoticeProfile_;
  qkl::Channel<Dots> remoteNoticeTabbar_;
  qkl::Channel<std::optional<uint64_t>> doubleTapTabbar_;
  qkl::Subject<std::optional<qkl::Error>> feedbackNewRepliesDidChanged_;

  std::function<void(const nlohmann::json&)> notificationHandler_;
  std::deque<nlohmann::json> pendingNotifications_;
  qkl::ScopedDisposable subscriptions_;
};

#endif  // QKL_SHELL_QKLPUSHMANAGER_H_
