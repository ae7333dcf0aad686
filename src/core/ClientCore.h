#ifndef QKL_CORE_CLIENTCORE_H_
#define QKL_CORE_CLIENTCORE_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/QNSystemLimitsHelper.h"
#include "core/ClientModule.h"
#include "foundation/Disposable.h"
#include "im/XmppStream.h"
#include "storage/QKLStorageManager.h"

namespace qkl {
class PushClient;
class AudioManager;
class QKLHomeworkManager;
class AudioOutput;
class DevicePermissions;
class HttpClient;
class ObjectStorageClient;
class UserDefaults;
}  // namespace qkl
class QKLChannelCenter;
class QKLConfigInfoManager;
class QKLPushManager;
class QNAnalysisManager;
class QKLConfigManager;
class QNNetworkReachability;
class DraftManager;
class QKLClientSessionAccount;
class QKLCookieStorage;
class QKLLoginManager;
class QKLRoleSwitchManager;
class QKLTaskManager;
class QKLThriftSession;
class QKLThriftURLSession;
class QKLUserProfileManager;
class QNServerAddressManager;
class SocketSessionConfiguration;
class ZAVuzuv;

// The composition root of the client core. Builds, in this order, the configuration, the channel
// center, the network monitor, the stores, the profile, the drafts, the cookie storage, the login
// manager, the role-switch manager, the account library, the message-server address list, the
// enciphered post, the session account, the service session, the object-storage client, the socket
// configuration, the device-permission helper, the voice playback, the request statistics, the
// task queue (once every module has registered its task kinds), the feature modules in the order
// listed, the push manager and the configuration check; each object gets
// only what it uses. While the core lives it is the running core:
// the documented shared accessors (QKLStorageManager::sharedManager(),
// QKLThriftSession::sharedSession(), ...) read its objects and make none themselves.
//
// The app builds one at start-up; tests build a fresh one (or only the objects they test).
// REQUIRES: at most one core at a time (a second one aborts); a main queue is installed before
// the core is built and outlives it; no work of the core runs on the main queue while it is built
// or destroyed (the app builds and destroys it on the main thread).
class ClientCore {
 public:
  struct Environment {
    // Where the stores live and how the database version rules read the application.
    QKLStorageManager::Environment storage = QKLStorageManager::defaultEnvironment();
    // The user defaults of the address rules. none: the standard ones.
    std::shared_ptr<qkl::UserDefaults> userDefaults;
    // The message-server addresses; none: the configured list.
    std::optional<std::vector<std::string>> serverAddresses;
    // Makes the HTTP clients of the message-server posts and of the voice downloads; none: libcurl.
    std::function<std::shared_ptr<qkl::HttpClient>()> httpClientFactory;
    // Makes the account library; none: the one made from the bundle's configuration. It may
    // return nullptr (no library: the request headers carry no device identifier).
    std::function<std::shared_ptr<ZAVuzuv>()> makeAccountLibrary;
    // Replaces every request's time-out (tests of time-outs).
    std::optional<double> requestTimeout;
    // Makes the network monitor; none: the one over the operating system's network status.
    std::function<std::shared_ptr<QNNetworkReachability>()> makeNetworkReachability;
    // Makes the object-storage client of the uploads; none: the one of the bundle's configuration.
    std::function<std::shared_ptr<qkl::ObjectStorageClient>()> makeObjectStorageClient;
    // The documents folder (voice downloads and conversions); none: "Documents" in the data folder.
    std::filesystem::path documentsFolder;
    // Makes the device voice plays through; none: no device (every voice fails to open). The app
    // passes the Qt Multimedia one.
    std::function<std::shared_ptr<qkl::AudioOutput>()> makeAudioOutput;
    // Makes the XMPP stream of each chat connection; none: no XMPP library, and the chat never
    // connects (as with an unreachable server). The app passes the one it loads with the first
    // connection.
    qkl::XmppStreamFactory openXmppStream;
    // The device's access answers; none: the Linux ones.
    std::shared_ptr<const qkl::DevicePermissions> devicePermissions;
    // Shows the permission helper's alerts; none: they are logged only (no screen to show them).
    qkl::QNSystemLimitsHelper::AlertPresenter presentPermissionAlert;
    // Makes the push client; none: the Linux one, talking to the configured "PushServer".
    std::function<std::shared_ptr<qkl::PushClient>()> makePushClient;
    // Runs the configuration check a session's load starts (its first exchange with the server,
    // which opens the HTTP library); none: at once. The app passes its first-frame gate: a start
    // that resumes a stored session paints before it.
    std::function<void(std::function<void()>)> afterFirstFrame;
    // The features, in the order they are built and hear the session's steps; none: the
    // client's own (defaultModules()).
    std::optional<std::vector<std::function<std::unique_ptr<ClientModule>()>>> modules;
  };

  // The client's feature modules: the address book, the call records, the class list, the class
  // circle.
  static std::vector<std::function<std::unique_ptr<ClientModule>()>> defaultModules();

  // The production environment: the data folder, the main bundle, the standard user defaults.
  static Environment defaultEnvironment();

  explicit ClientCore(Environment environment);
  // Stops being the running core, cancels the posts in flight, then lets the objects go in the
  // reverse order of their making.
  ~ClientCore();

  ClientCore(const ClientCore&) = delete;
  ClientCore& operator=(const ClientCore&) = delete;

  // The running core; nullptr when none is.
  static ClientCore* running();

  // The application shell calls this when the application is about to resign the active state
  // (another window takes the focus, the screen locks, the application goes to the background).
  // Posts the will-resign-active notification on the default notification center: the voice
  // that plays stops. Main thread only.
  void applicationWillResignActive();

  const QKLConfigManager& config() const { return *config_; }
  QKLChannelCenter& channels() { return *channels_; }
  const std::shared_ptr<QNNetworkReachability>& networkReachability() const { return reachability_; }
  // Starts watching the network: the core's monitor and the account library's. The core leaves
  // both to this call (a program calls it once its window shows) or to the first use that needs
  // them (a read of the status, the library's initApp()). Main queue.
  void startNetworkWatch();
  const std::shared_ptr<qkl::ObjectStorageClient>& objectStorage() const { return objectStorage_; }
  // The chat's XMPP streams (Environment::openXmppStream); may be empty.
  const qkl::XmppStreamFactory& xmppStreamFactory() const { return openXmppStream_; }
  QKLStorageManager& storage() { return *storage_; }
  QKLUserProfileManager& profile() { return *profile_; }
  DraftManager& drafts() { return *drafts_; }
  QKLCookieStorage& cookies() { return *cookies_; }
  QKLLoginManager& login() { return *login_; }
  QKLRoleSwitchManager& roleSwitch() { return *roleSwitch_; }
  const std::shared_ptr<ZAVuzuv>& accountLibrary() const { return accountLibrary_; }
  QNServerAddressManager& serverAddresses() { return *addresses_; }
  QKLThriftURLSession& urlSession() { return *urlSession_; }
  QKLThriftSession& session() { return *session_; }
  const std::shared_ptr<QKLTaskManager>& tasks() const { return tasks_; }
  // The first listed module of type M; nullptr when none is.
  template <class M>
  M* module() const {
    for (const auto& module : modules_) {
      if (auto* found = dynamic_cast<M*>(module.get())) return found;
    }
    return nullptr;
  }
  SocketSessionConfiguration& socketConfiguration() { return *socketConfiguration_; }
  const std::shared_ptr<qkl::QNSystemLimitsHelper>& systemLimits() const { return systemLimits_; }
  const std::shared_ptr<qkl::AudioManager>& audio() const { return audio_; }
  // The homework review screens' announcements to one another.
  const std::shared_ptr<qkl::QKLHomeworkManager>& homeworkManager() const { return homeworkManager_; }
  // Request statistics: the service session reports every reply to it.
  const std::shared_ptr<QNAnalysisManager>& analysis() const { return analysis_; }
  // The unread counts, the tab dots and the device's push binding.
  const std::shared_ptr<QKLPushManager>& pushManager() const { return pushManager_; }
  // The configuration update check, with the profile's class-list, behaviour and score refetches.
  QKLConfigInfoManager& configInfo() { return *configInfo_; }

 private:
  void registerShared(bool running);
  // Has every module hear the session's load, clean and role-switch steps.
  void joinSessionSteps();

  // In the order of making; destroyed in reverse.
  std::unique_ptr<QKLConfigManager> config_;
  std::unique_ptr<QKLChannelCenter> channels_;
  std::shared_ptr<QNNetworkReachability> reachability_;
  std::shared_ptr<qkl::UserDefaults> userDefaults_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<DraftManager> drafts_;
  std::unique_ptr<QKLCookieStorage> cookies_;
  std::unique_ptr<QKLLoginManager> login_;
  std::unique_ptr<QKLRoleSwitchManager> roleSwitch_;
  std::shared_ptr<ZAVuzuv> accountLibrary_;
  std::shared_ptr<QNServerAddressManager> addresses_;
  std::shared_ptr<QKLThriftURLSession> urlSession_;
  std::shared_ptr<QKLClientSessionAccount> sessionAccount_;
  std::unique_ptr<QKLThriftSession> session_;
  std::shared_ptr<qkl::ObjectStorageClient> objectStorage_;
  qkl::XmppStreamFactory openXmppStream_;
  std::unique_ptr<SocketSessionConfiguration> socketConfiguration_;
  std::shared_ptr<qkl::QNSystemLimitsHelper> systemLimits_;
  std::shared_ptr<qkl::AudioManager> audio_;
  std::shared_ptr<qkl::QKLHomeworkManager> homeworkManager_;
  std::shared_ptr<QNAnalysisManager> analysis_;
  std::shared_ptr<QKLTaskManager> tasks_;
  std::vector<std::unique_ptr<ClientModule>> modules_;
  qkl::ScopedDisposable sessionSteps_;
  std::shared_ptr<QKLPushManager> pushManager_;
  std::unique_ptr<QKLConfigInfoManager> configInfo_;
  qkl::ScopedDisposable sessionSlots_;  // the configuration check's listeners on the login manager
  // Expires with the core: a configuration check left for the first frame does not outlive it.
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_CORE_CLIENTCORE_H_
