/*
 * Builds the whole client core in one constructor, from the configuration and stores up to the
 * network session, task queue, feature modules, push manager and configuration check. Factories in
 * the environment replace default parts. Several parts hold plain pointers to earlier ones, so the
 * member order in the class decides what may still be used during destruction. Login signals then
 * drive the modules and the configuration check, with the modules subscribed first. The core's
 * shared objects are published as the last step of construction and withdrawn as the first step of
 * destruction.
 */
#include "core/ClientCore.h"

#include <cstdio>
#include <cstdlib>

#include "account/QKLRoleSwitchManager.h"
#include "channels/QKLChannelCenter.h"
#include "classinfo/QKLClassInfoManager.h"
#include "addressbook/AddressBookManager.h"
#include "addressbook/QKLReceiverListManager.h"
#include "core/ActivityModule.h"
#include "core/AddressBookModule.h"
#include "core/ChatModule.h"
#include "core/ContactsModule.h"
#include "core/CircleModule.h"
#include "core/ClassInfoModule.h"
#include "core/NoticesModule.h"
#include "core/ReportsModule.h"
#include "config/InfoPlist.h"
#include "config/QKLConfigManager.h"
#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "homework/QKLHomeworkManager.h"
#include "media/AudioManager.h"
#include "platform/CurlHttpClient.h"
#include "platform/FeedbackClient.h"
#include "platform/DataFolder.h"
#include "platform/LinuxDevicePermissions.h"
#include "platform/NullAudioOutput.h"
#include "foundation/RunningInstance.h"
#include "platform/LinuxPushClient.h"
#include "platform/ObjectStorageClient.h"
#include "platform/UserDefaults.h"
#include "session/QKLClientSessionAccount.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "session/QKLProfileFetches.h"
#include "shell/QKLConfigInfoManager.h"
#include "shell/QKLPushManager.h"
#include "shell/QNAnalysisManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/DraftManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "taskqueue/QKLUploadTask.h"
#include "transport/QKLMessageCipher.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNNetworkReachability.h"
#include "transport/QNServerAddressManager.h"
#include "transport/SocketSessionConfiguration.h"
#include "zavuzuv/ZAVuzuv.h"

ClientCore::Environment ClientCore::defaultEnvironment() { return Environment(); }

// Returns factories instead of ready modules, so each core makes its own instances. The order is
// the one in which the modules are built and hear the session's steps.
std::vector<std::function<std::unique_ptr<ClientModule>()>> ClientCore::defaultModules() {
  return {[] { return std::make_unique<AddressBookModule>(); }, [] { return std::make_unique<ContactsModule>(); },
          [] { return std::make_unique<ClassInfoModule>(); }, [] { return std::make_unique<CircleModule>(); },
          [] { return std::make_unique<NoticesModule>(); },
          [] { return std::make_unique<ChatModule>(); },
          [] { return std::make_unique<ReportsModule>(); },
          [] { return std::make_unique<ActivityModule>(); }};
}

void ClientCore::startNetworkWatch() {
  if (reachability_) reachability_->start();
  if (accountLibrary_) accountLibrary_->watchNetwork();
}

ClientCore::ClientCore(Environment environment) {
  qkl::requireMainQueue("ClientCore");
  config_ = QKLConfigManager::fromMainBundle();
  channels_ = std::make_unique<QKLChannelCenter>();
  // The network watchers start at startNetworkWatch(), or when first asked for the status.
  reachability_ = environment.makeNetworkReachability ? environment.makeNetworkReachability()
                                                      : QNNetworkReachability::overOperatingSystem(false);
  // The standard user defaults live as long as the process.
  userDefaults_ = environment.userDefaults
                      ? std::move(environment.userDefaults)
                      : std::shared_ptr<qkl::UserDefaults>(&qkl::UserDefaults::standardUserDefaults(), [](auto*) {});
  // Must run before the storage environment is moved away below. A caller's own defaults are kept;
  // otherwise the stores share the ones chosen above. The plain pointer stays good because
  // userDefaults_ is declared before storage_ and so is destroyed after it.
  if (environment.storage.userDefaults == nullptr) environment.storage.userDefaults = userDefaults_.get();

  storage_ = std::make_unique<QKLStorageManager>(std::move(environment.storage));
  profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
  drafts_ = std::make_unique<DraftManager>(*storage_);
  cookies_ = std::make_unique<QKLCookieStorage>([storage = storage_.get()] { return storage->loginInfoDB(); });
  login_ = std::make_unique<QKLLoginManager>(*cookies_, storage_.get(), profile_.get());
  roleSwitch_ = std::make_unique<QKLRoleSwitchManager>(*storage_, *profile_, *login_);

  // A factory that returns nullptr leaves the core without a library; the default is made only
  // when no factory was given.
  if (environment.makeAccountLibrary) {
    accountLibrary_ = environment.makeAccountLibrary();
  } else {
    ZAVuzuv::Environment library;
    library.watchNetworkLater = true;
    accountLibrary_ = ZAVuzuv::createFromMainBundle(std::move(library));
  }

  addresses_ = std::make_shared<QNServerAddressManager>(
      environment.serverAddresses.value_or(QNServerAddressManager::defaultAddresses()), *userDefaults_);
  QKLThriftURLSession::Environment post;
  post.httpClientFactory = environment.httpClientFactory;
  post.userDefaults = userDefaults_;
  post.addresses = addresses_;
  post.bodyKey = QKLMessageCipher::shared3DESKey();
  urlSession_ = std::make_shared<QKLThriftURLSession>(std::move(post));

  // A weak reference, so the account does not keep the library alive. With no library, or one
  // already released, the callback answers with no identifier.
  std::weak_ptr<ZAVuzuv> library = accountLibrary_;
  sessionAccount_ = std::make_shared<QKLClientSessionAccount>(
      *login_, *cookies_, profile_.get(), [library]() -> std::optional<std::string> {
        auto sdk = library.lock();
        if (!sdk) return std::nullopt;
        return sdk->getUniqueUUID();
      });
  QKLThriftSession::Environment service;
  service.urlSession = urlSession_;
  service.account = sessionAccount_;
  service.timeout = environment.requestTimeout;
  session_ = std::make_unique<QKLThriftSession>(std::move(service));

  objectStorage_ = environment.makeObjectStorageClient ? environment.makeObjectStorageClient()
                                                       : qkl::ObjectStorageClient::fromMainBundle();

  openXmppStream_ = std::move(environment.openXmppStream);
  socketConfiguration_ = std::make_unique<SocketSessionConfiguration>();

  std::shared_ptr<const qkl::DevicePermissions> permissions = environment.devicePermissions;
  if (!permissions) permissions = std::make_shared<qkl::LinuxDevicePermissions>();
  qkl::QNSystemLimitsHelper::AlertPresenter presentAlert = std::move(environment.presentPermissionAlert);
  if (!presentAlert) {
    presentAlert = [](const std::string& title, const std::string&, std::function<void()>) {
      QKL_LOG_INFO("permission alert with no screen to show it: {}", title);
    };
  }
  systemLimits_ = std::make_shared<qkl::QNSystemLimitsHelper>(std::move(permissions), std::move(presentAlert));

  const std::filesystem::path documents =
      environment.documentsFolder.empty() ? qkl::dataFolder() / "Documents" : environment.documentsFolder;
  std::shared_ptr<qkl::HttpClient> voiceHttp =
      environment.httpClientFactory ? environment.httpClientFactory() : std::make_shared<qkl::CurlHttpClient>();
  std::shared_ptr<qkl::AudioOutput> output =
      environment.makeAudioOutput ? environment.makeAudioOutput() : std::make_shared<qkl::NullAudioOutput>();
  audio_ = std::make_shared<qkl::AudioManager>(
      std::move(output),
      std::make_shared<qkl::AudioDownloadSession>(std::move(voiceHttp), qkl::requireMainQueue("ClientCore"), documents),
      qkl::AudioAmrUtil(documents), qkl::NotificationCenter::defaultCenter());
  homeworkManager_ = std::make_shared<qkl::QKLHomeworkManager>();

  analysis_ = QNAnalysisManager::create(QNAnalysisManager::Environment{
      session_.get(), login_.get(), storage_.get(),
      // Read on the HTTP client's thread for every reply: the snapshot, not the main thread's user.
      [profile = profile_.get()] { return profile->loginUserId(); },
      [reachability = reachability_] { return reachability ? reachability->status() : uint64_t{1}; }});
  // Each of the two refers to the other, so the session is made first and gets the statistics
  // afterwards.
  session_->setAnalysis(analysis_);

  // A list given by the environment replaces the default one entirely, even when empty. A factory
  // returning nullptr adds no module, and later lookups of that type with module<M>() then skip
  // their wiring.
  for (const auto& make : environment.modules.value_or(defaultModules())) {
    if (auto module = make()) modules_.push_back(std::move(module));
  }
  // The stored chains restore only once their task kinds are known.
  QKLTask::registerArchiveClasses();
  for (const auto& module : modules_) module->registerKinds();
  QKLTaskEnvironment tasks;
  tasks.sender = [session = session_.get()](std::shared_ptr<qkl::ProtocolStruct> request) {
    return session->sendHttpRequest(std::move(request));
  };
  tasks.objectStorage = objectStorage_;
  tasks.analysis = analysis_;
  tasks_ = QKLTaskManager::create([storage = storage_.get()] { return storage->userDB(); }, std::move(tasks));
  // The modules receive a core that is still under construction. Stores, session, task queue and
  // audio exist, but pushManager_ and configInfo_ are still null, so build() must not use
  // pushManager() or configInfo(); the second would dereference a null pointer. Modules listed
  // earlier are built already and can be reached through module<M>().
  for (const auto& module : modules_) module->build(*this);
  joinSessionSteps();

  QKLPushManager::Environment push;
  push.session = session_.get();
  push.login = login_.get();
  push.profile = profile_.get();
  if (environment.makePushClient) push.pushClient = environment.makePushClient();
  // Catches both cases: no factory, and a factory that returned nullptr. Either way the Linux
  // client is made, with an empty server text when none is configured.
  if (!push.pushClient) {
    push.pushClient = qkl::LinuxPushClient::create(
        environment.httpClientFactory ? environment.httpClientFactory() : std::make_shared<qkl::CurlHttpClient>(),
        config_->values().PushServer.value_or(""));
  }
  push.userDefaults = userDefaults_.get();
  push.feedback = qkl::FeedbackClient::shared();
  // A deployment may ask for new feedback replies more often than every 300 s (the development
  // server answers within seconds).
  if (const auto& every = config_->values().FeedbackPollSeconds) {
    char* end = nullptr;
    const double seconds = std::strtod(every->c_str(), &end);
    // Worked cases: "20" gives 20 and is used; "20s" also gives 20, as parsing stops at the first
    // character that does not fit; "soon" leaves end at the start and is ignored; "0.5" parses but
    // is below 1 and is ignored. When ignored, the push manager's default interval stays.
    if (end != every->c_str() && seconds >= 1) push.feedbackPollSeconds = seconds;
  }
  push.pushAccessId = QKLConfigManager::accessIdFromText(config_->values().XGstartapp_appStore);
  push.pushAccessKey = config_->values().XGappkey_appStore.value_or("");
  push.channel = InfoPlist::channel().value_or("");
  // Without a chat module the callback stays unset. The captured pointer belongs to modules_,
  // which is declared before pushManager_, so the core lets go of the push manager first.
  if (ChatModule* chat = module<ChatModule>()) push.conversationPlugins = [chat] { return chat->conversationCounts(); };
  pushManager_ = QKLPushManager::create(std::move(push));

  QKLConfigInfoManager::Environment configuration;
  configuration.session = session_.get();
  configuration.login = login_.get();
  configuration.profile = profile_.get();
  configuration.storage = storage_.get();
  configuration.roleSwitch = &roleSwitch_->roleSwitchChannel();
  QKLUserProfileManager* profile = profile_.get();
  // The fetches are addressed by index. Entries 1 to 3 need only the profile and are set in every
  // core; 0 and 5 are filled in further down when the address book module is present.
  configuration.fetches[1] = [profile] { return QKLProfileFetches::fectchClassList(*profile); };
  configuration.fetches[2] = [profile] { return QKLProfileFetches::fectchBehaviourConfig(*profile); };
  configuration.fetches[3] = [profile] { return QKLProfileFetches::fectchScoreConfig(*profile); };
  configInfo_ = std::make_unique<QKLConfigInfoManager>(std::move(configuration));
  if (ClassInfoModule* classes = module<ClassInfoModule>()) {
    roleSwitch_->setResetClassList([manager = classes->classes()] { manager->resetClassList(); });
  }
  if (AddressBookModule* book = module<AddressBookModule>()) {
    configInfo_->setFetch(0, [manager = book->addressBook()] { return manager->asyncFetch(); });
    // Each receiver result is turned into a bool and then dropped, so the check learns only that
    // the fetch completed or failed, not what it brought.
    configInfo_->setFetch(5, [manager = book->receivers()] {
      return manager->asyncFetchReceiverList().map([](const auto&) { return true; }).ignoreValues();
    });
  }
  // After the login manager's own load and clean steps, which subscribed first: the check runs
  // over the user's opened store, and one user's configurations are not served to the next.
  QKLConfigInfoManager* configInfo = configInfo_.get();
  std::function<void(std::function<void()>)> afterFirstFrame = std::move(environment.afterFirstFrame);
  std::weak_ptr<bool> alive = alive_;
  sessionSlots_.add(login_->loadUserData().signal().subscribeNext([configInfo, afterFirstFrame, alive](const bool&) {
    if (!afterFirstFrame) {
      configInfo->refresh();
      return;
    }
    // The gate may hold this callback after the core has gone, for example when the program closes
    // before its first frame. The weak flag is therefore tested when the callback runs, not when
    // it is queued; configInfo is a plain pointer and could dangle otherwise.
    afterFirstFrame([configInfo, alive] {
      if (!alive.expired()) configInfo->refresh();
    });
  }));
  sessionSlots_.add(
      login_->cleanUserData().signal().subscribeNext([configInfo](const bool&) { configInfo->resetConfigs(); }));

  // Comes last, so that nothing reaches a half-built core through running() or the accessors set
  // there.
  registerShared(true);
}

ClientCore::~ClientCore() {
  // New callers find no running core from here on, while every member still exists. The cancel
  // comes before the wait, which would otherwise last until the posts in flight ended by
  // themselves.
  registerShared(false);
  urlSession_->cancellAllThriftTasks();
  // What the cancelled posts leave behind runs now, not after the core, when the program may be
  // ending: their ends on the HTTP client's thread, then the address list's writes they queued.
  urlSession_->waitForEndedPosts();
  addresses_->waitForPendingChanges();
  // A task or a reply may still hold the statistics; they must not reach the stores below.
  analysis_->close();
  // The feedback client this core's push manager polls goes with the core, not at the program's
  // very end, after what its HTTP client needs.
  qkl::FeedbackClient::setShared(nullptr);
}

ClientCore* ClientCore::running() { return qkl::RunningInstance<ClientCore>::find(); }

void ClientCore::applicationWillResignActive() {
  qkl::NotificationCenter::defaultCenter().post(qkl::kApplicationWillResignActiveNotification);
}

void ClientCore::joinSessionSteps() {
  // Builds a subscriber from a pointer to a ClientModule method:
  // each(&ClientModule::userDataCleaned) gives a callback that ignores the signal's value and
  // calls userDataCleaned() on the modules in list order.
  auto each = [this](void (ClientModule::*step)()) {
    return [this, step](const auto&) {
      for (const auto& module : modules_) ((*module).*step)();
    };
  };
  // sessionSteps_ is declared after modules_, so these subscriptions are dropped before the
  // modules they call are destroyed.
  sessionSteps_ += login_->loadUserData().signal().subscribeNext(each(&ClientModule::userDataLoaded));
  sessionSteps_ += login_->cleanUserData().signal().subscribeNext(each(&ClientModule::userDataCleaned));
  const auto& roleSwitch = roleSwitch_->roleSwitchChannel();
  // Puts an empty value into the channel before subscribing, so a latest value replayed to the new
  // subscriber is the empty one, which the test below filters out.
  roleSwitch.leadingTerminal().sendNext(std::nullopt);
  sessionSteps_ += roleSwitch.followingTerminal().signal().subscribeNext([this](const std::optional<bool>& switched) {
    // Tests whether a value is present, not whether it is true: a present false also reaches the
    // modules.
    if (!switched) return;
    for (const auto& module : modules_) module->roleSwitched();
  });
}

// Handles both directions in one place, so that what is published is also withdrawn; a new shared
// object needs a single line here. With false each slot is emptied, which matters above all for
// the plain pointers, since they own nothing and would dangle.
void ClientCore::registerShared(bool running) {
  // Checked before the first exchange, so a second core stops the program without having replaced
  // any of the running one's entries here.
  if (running && qkl::RunningInstance<ClientCore>::find() != nullptr) {
    std::fprintf(stderr, "ClientCore: another client core is already running\n");
    std::abort();
  }
  qkl::RunningInstance<ClientCore>::exchange(running ? this : nullptr);
  qkl::RunningInstance<QKLConfigManager>::exchange(running ? config_.get() : nullptr);
  qkl::RunningInstance<QKLChannelCenter>::exchange(running ? channels_.get() : nullptr);
  qkl::RunningShared<QNNetworkReachability>::exchange(running ? reachability_ : nullptr);
  qkl::RunningShared<ZAVuzuv>::exchange(running ? accountLibrary_ : nullptr);
  qkl::RunningShared<qkl::ObjectStorageClient>::exchange(running ? objectStorage_ : nullptr);
  qkl::RunningInstance<QKLStorageManager>::exchange(running ? storage_.get() : nullptr);
  qkl::RunningInstance<QKLUserProfileManager>::exchange(running ? profile_.get() : nullptr);
  qkl::RunningInstance<DraftManager>::exchange(running ? drafts_.get() : nullptr);
  qkl::RunningInstance<QKLCookieStorage>::exchange(running ? cookies_.get() : nullptr);
  qkl::RunningInstance<QKLLoginManager>::exchange(running ? login_.get() : nullptr);
  qkl::RunningInstance<QKLRoleSwitchManager>::exchange(running ? roleSwitch_.get() : nullptr);
  qkl::RunningShared<QKLThriftURLSession>::exchange(running ? urlSession_ : nullptr);
  qkl::RunningInstance<QKLThriftSession>::exchange(running ? session_.get() : nullptr);
  qkl::RunningInstance<SocketSessionConfiguration>::exchange(running ? socketConfiguration_.get() : nullptr);
  QNServerAddressManager::setSharedInstance(running ? addresses_ : nullptr);
  QKLTaskManager::setSharedManager(running ? tasks_ : nullptr);
  qkl::RunningShared<qkl::QNSystemLimitsHelper>::exchange(running ? systemLimits_ : nullptr);
  qkl::AudioManager::setShared(running ? audio_ : nullptr);
  QKLPushManager::setSharedInstance(running ? pushManager_ : nullptr);
  QKLUploadTask::setAnalysis(running ? analysis_ : nullptr);
}
