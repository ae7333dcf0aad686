// The composition root: what the shared accessors read, and the requirements it states.
#include "core/ClientCore.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "account/QKLRoleSwitchManager.h"
#include "channels/QKLChannelCenter.h"
#include "circlemodel/QKLFeedManager.h"
#include "core/CircleModule.h"
#include "config/QKLConfigManager.h"
#include "common/QNSystemLimitsHelper.h"
#include "foundation/BuildKind.h"
#include "foundation/MainQueue.h"
#include "foundation/NotificationCenter.h"
#include "foundation/VirtualMainQueue.h"
#include "media/AudioManager.h"
#include "media/AudioPlayer.h"
#include "platform/FakeAudioOutput.h"
#include "platform/FakeDevicePermissions.h"
#include "platform/FeedbackClient.h"
#include "platform/ObjectStorageClient.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLConfigInfoManager.h"
#include "storage/DraftManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "transport/QKLThriftSession.h"
#include "transport/QNNetworkReachability.h"
#include "transport/QNServerAddressManager.h"
#include "zavuzuv/ZAVuzuv.h"
#include "transport/SocketSessionConfiguration.h"

namespace {

// Gives each test a folder of its own and a virtual main queue. Tests build cores with makeCore();
// these live in the test's body and so are gone before TearDown() takes the queue and the folder
// away.
class ClientCoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side apart, including the
    // child processes that death tests start.
    dir_ = std::filesystem::temp_directory_path() /
           ("qkl_core_" + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    // Must come before any core is made, since a core refuses to start without a main queue.
    previous_ = qkl::MainQueue::setCurrent(main_);
  }
  void TearDown() override {
    qkl::MainQueue::setCurrent(previous_);
    std::filesystem::remove_all(dir_);
  }

  // Points the stores, defaults and documents into the test's folder and leaves the caller's other
  // choices, such as modules or audio output, as given. Server addresses are filled in only when
  // the caller has none.
  std::unique_ptr<ClientCore> makeCore(ClientCore::Environment environment = {}) {
    // Each call opens the same file anew, so a second core in one test sees what the first one
    // wrote to disk.
    auto defaults = std::make_shared<qkl::UserDefaults>(dir_ / "defaults.json");
    environment.storage.libraryFolder = dir_ / "Library";
    environment.storage.databaseVersion = [] { return int64_t{1}; };
    environment.storage.shortVersion = [] { return std::string("1.0"); };
    environment.userDefaults = defaults;
    if (!environment.serverAddresses) environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:1"};
    // The cores of these tests run without an account library.
    environment.makeAccountLibrary = [] { return nullptr; };
    environment.documentsFolder = dir_ / "Documents";
    return std::make_unique<ClientCore>(std::move(environment));
  }

  std::filesystem::path dir_;
  std::shared_ptr<qkl::VirtualMainQueue> main_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::MainQueue> previous_;
};

TEST_F(ClientCoreTest, SharedAccessorsReadTheRunningCoresObjects) {
  auto core = makeCore();
  EXPECT_EQ(ClientCore::running(), core.get());
  // Addresses are compared, not contents: an accessor that made an object of its own would fail
  // here even if it held equal data.
  EXPECT_EQ(&QKLStorageManager::sharedManager(), &core->storage());
  EXPECT_EQ(&QKLUserProfileManager::sharedManager(), &core->profile());
  EXPECT_EQ(&DraftManager::sharedManager(), &core->drafts());
  EXPECT_EQ(&QKLCookieStorage::sharedCookieStorage(), &core->cookies());
  EXPECT_EQ(&QKLLoginManager::sharedManager(), &core->login());
  EXPECT_EQ(&QKLThriftSession::sharedSession(), &core->session());
  EXPECT_EQ(QNServerAddressManager::sharedInstance().get(), &core->serverAddresses());
  EXPECT_EQ(QKLFeedManager::sharedManager(), core->module<CircleModule>()->feeds());
  EXPECT_EQ(QKLTaskManager::sharedManager(), core->tasks());
  EXPECT_EQ(&SocketSessionConfiguration::sharedConfiguration(), &core->socketConfiguration());
  EXPECT_EQ(&QKLConfigManager::sharedManager(), &core->config());
  EXPECT_EQ(&QKLChannelCenter::sharedInstance(), &core->channels());
  EXPECT_EQ(QNNetworkReachability::sharedInstance(), core->networkReachability());
  EXPECT_EQ(qkl::ObjectStorageClient::sharedClient(), core->objectStorage());
  EXPECT_EQ(qkl::QNSystemLimitsHelper::shared(), core->systemLimits());
  EXPECT_EQ(qkl::AudioManager::shared(), core->audio());

  core.reset();
  // After the core's end these three accessors give null, where others, such as the storage
  // manager's, stop the program instead, as the death tests below show.
  EXPECT_EQ(ClientCore::running(), nullptr);
  EXPECT_EQ(qkl::AudioManager::shared(), nullptr);
  EXPECT_EQ(QNServerAddressManager::sharedInstance(), nullptr);
  // A fresh core starts from what the last one stored, with objects of its own.
  auto next = makeCore();
  // The accessor follows the core that runs now and must not remember the one before.
  EXPECT_EQ(&QKLStorageManager::sharedManager(), &next->storage());
}

TEST_F(ClientCoreTest, APostCutShortByTheCoresEndIsCountedBeforeTheCoreIsGone) {
  // A server that takes connections and never answers keeps the post on its way.
  int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  // The port stays zero, which lets the system pick a free one at bind().
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The system completes connections to a listening socket by itself. With no accept() and no
  // answer, the client connects and then waits.
  ASSERT_EQ(::listen(listener, 4), 0);
  // Reads back the port that was picked, for the address the core is given.
  ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
  ClientCore::Environment environment;
  const std::string silent = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  // Two addresses are needed for the list to have somewhere to move: index 0 is in use and 1 is
  // next.
  environment.serverAddresses = std::vector<std::string>{silent, silent + "/second"};
  auto core = makeCore(std::move(environment));
  auto request = std::make_shared<QKLLoginReq>();
  request->setUserName("teacher_wang");
  // Kept in a variable until after core.reset(), so it is the core's end that cuts the post and
  // not the subscriber leaving.
  auto subscription = core->session().sendHttpRequest(request).subscribe([](const auto&) {}, [](const qkl::Error&) {}, [] {});
  // Runs what sending has put on the virtual main queue, which does not run by itself. The network
  // is real and takes the real wait that follows.
  main_->runUntilIdle();
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // on its way to the silent server
  core.reset();
  // The cancelled post is a failure of the address in use, which moves the list on to the next
  // address: on disk by the time the core is gone.
  qkl::UserDefaults stored(dir_ / "defaults.json");
  // Read through a second UserDefaults made from the file, so a value that was only in the core's
  // memory would not pass.
  EXPECT_EQ(stored.integerForKey(QNServerAddressManager::serverIndexKey()), 1);
  ::close(listener);
}

TEST_F(ClientCoreTest, TheCoresStoresAreTheOnesItsSessionWritesCookiesTo) {
  auto core = makeCore();
  // The login database has to be open before the cookie is set, or the test would end in a failure
  // that says nothing about cookies.
  ASSERT_TRUE(core->storage().loginInfoDB());
  auto cookie = std::make_shared<QKLCookie>();
  cookie->setUserId(7);
  core->cookies().setCookie(cookie);
  // The first core is gone before the second opens the same folder, so the cookie can reach the
  // second only through the disk.
  core.reset();
  auto next = makeCore();
  ASSERT_EQ(next->cookies().cookies().size(), 1u);
  EXPECT_EQ(next->cookies().cookies().front()->userId(), 7);
}

// The request statistics read the signed-in user on the HTTP client's thread: from a snapshot.
TEST_F(ClientCoreTest, TheLoginUserIdIsReadableOffTheMainThread) {
  auto core = makeCore();
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(20001);
  core->profile().setLoginUser(user);
  // Neither a real id nor the 0 of nobody signed in, so the first check cannot pass if the thread
  // read nothing.
  int64_t seen = -1;
  // join() waits for the read and makes seen valid to use on this thread again.
  std::thread([&] { seen = core->profile().loginUserId(); }).join();
  EXPECT_EQ(seen, 20001);
  core->profile().setLoginUser(nullptr);
  std::thread([&] { seen = core->profile().loginUserId(); }).join();
  // With nobody signed in the snapshot is reset to 0 and does not keep the last user's id.
  EXPECT_EQ(seen, 0);
}

TEST_F(ClientCoreTest, TheLoginAccountNameIsReadableOffTheMainThread) {
  auto core = makeCore();
  auto user = std::make_shared<QKLUserInfo>();
  user->setAccountName("teacher_wang");
  core->profile().setLoginUser(user);
  std::string seen;
  std::thread([&] { seen = core->profile().loginAccountName(); }).join();
  EXPECT_EQ(seen, "teacher_wang");

  // An edit in place shows once the profile is saved.
  user->setAccountName("13800000000");
  // The user object is shared, so the edit above is in it at once, but readers on other threads
  // see the snapshot, which saving renews.
  core->profile().saveUserInfo();
  std::thread([&] { seen = core->profile().loginAccountName(); }).join();
  EXPECT_EQ(seen, "13800000000");

  core->profile().setLoginUser(nullptr);
  // No user gives an empty name, read here on the main thread.
  EXPECT_EQ(core->profile().loginAccountName(), "");
}

// Signing out drops the configurations the check served, so the next user is not served them.
TEST_F(ClientCoreTest, SigningOutDropsTheServedConfigurations) {
  auto core = makeCore();
  core->profile().setBehaviourConfig(std::make_shared<QKLUserProfileManager::BehaviourConfig>());
  core->profile().setScoreConfig(std::make_shared<QKLUserProfileManager::ScoreConfig>());
  // The configurations are put into the profile first and restored from there, so the check has
  // something to serve without asking a server.
  core->configInfo().restorePerformanceConfig();
  core->configInfo().restoreScoreConfig();
  // Both must be there before the user signs out, or their absence afterwards would prove nothing.
  ASSERT_TRUE(core->configInfo().behaviourConfig() && core->configInfo().scoreConfig());
  core->login().cleanUser(false);
  EXPECT_FALSE(core->configInfo().behaviourConfig());
  EXPECT_FALSE(core->configInfo().scoreConfig());
}

// The push manager's poll asks the feedback client in use for new replies.
TEST_F(ClientCoreTest, TheFeedbackPollAsksTheFeedbackClient) {
  // Completes each call at once with no value, so a poll ends immediately, and counts how often
  // replies were asked for.
  struct CountingFeedback : qkl::FeedbackClient {
    void post(const Message&, Completion completion) override {
      if (completion) completion(std::nullopt);
    }
    void fetchNewReplies(Completion done) override {
      ++fetches;
      if (done) done(std::nullopt);
    }
    int fetches = 0;
  };
  auto feedback = std::make_shared<CountingFeedback>();
  // The client is installed before the core is made and removed after it ends, so the poll does
  // not outlive the client it asks. The inner block sets that order.
  qkl::FeedbackClient::setShared(feedback);
  {
    auto core = makeCore();
    main_->advance(std::chrono::seconds(301));
    // In 301 virtual seconds the poll has come round exactly once.
    EXPECT_EQ(feedback->fetches, 1);
  }
  qkl::FeedbackClient::setShared(nullptr);
}

TEST_F(ClientCoreTest, ResigningActiveStopsTheVoiceThatPlays) {
  auto output = std::make_shared<qkl::FakeAudioOutput>();
  ClientCore::Environment environment;
  // The core and the test share one fake output, so the test can see which file is playing.
  environment.makeAudioOutput = [output] { return output; };
  auto core = makeCore(std::move(environment));
  std::filesystem::create_directories(dir_ / "Documents");
  const auto voice = dir_ / "Documents" / "voice.wav";
  // Four bytes are no playable sound, but the fake output is only asked for the path it was given.
  std::ofstream(voice) << "RIFF";

  auto player = std::make_shared<qkl::AudioPlayer>(core->audio());
  player->setUrl("file://" + voice.string());
  int stopped = 0;
  qkl::Disposable observer = core->audio()->notificationCenter().addObserver(
      qkl::kPlayerDidStoppedNotification, [&](const qkl::Notification&) { ++stopped; });
  player->play();
  ASSERT_EQ(output->playingPath(), voice);

  core->applicationWillResignActive();
  // The stop is announced once. The player's own state and the output are checked as well, since
  // each could be left behind by the others.
  EXPECT_EQ(stopped, 1);
  EXPECT_EQ(player->playState().value(), qkl::AudioPlayer::kStopped);
  EXPECT_FALSE(output->playingPath());
  observer.dispose();
}

// A feature joins the core as a module: its kinds are known before the task queue restores, it
// builds on the core's objects, and it hears the session's steps in the order listed.
class RecordingModule : public ClientModule {
 public:
  // Both modules write to one log, held by reference. The log must outlive the core, so the test
  // declares it first.
  RecordingModule(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
  void registerKinds() override { log_.push_back(name_ + " kinds"); }
  // Notes when the task queue is missing, so the plain " build" entries expected below also prove
  // that the queue exists by the time a module is built.
  void build(ClientCore& core) override { log_.push_back(name_ + (core.tasks() ? " build" : " build without a queue")); }
  void userDataLoaded() override { log_.push_back(name_ + " load"); }
  void userDataCleaned() override { log_.push_back(name_ + " clean"); }
  void roleSwitched() override { log_.push_back(name_ + " switch"); }

 private:
  std::string name_;
  std::vector<std::string>& log_;
};

TEST_F(ClientCoreTest, ModulesAreBuiltInOrderAndJoinTheSessionSteps) {
  std::vector<std::string> log;
  ClientCore::Environment environment;
  // The list holds functions that make modules and not modules, so the core creates and owns them.
  // Giving a list replaces the usual modules, which is why the circle module is absent below.
  environment.modules = std::vector<std::function<std::unique_ptr<ClientModule>()>>{
      [&log] { return std::make_unique<RecordingModule>("a", log); },
      [&log] { return std::make_unique<RecordingModule>("b", log); }};
  auto core = makeCore(std::move(environment));
  EXPECT_EQ(core->module<CircleModule>(), nullptr) << "only the listed modules";
  // Two modules have this type; the test asks only that one is found.
  EXPECT_NE(core->module<RecordingModule>(), nullptr);
  core->login().loadUser();
  core->login().cleanUser();
  // Sends the switch through the channel directly, without a server taking part.
  core->roleSwitch().roleSwitchChannel().leadingTerminal().sendNext(true);
  // Both modules register their kinds before either is built, and in each later step "a" comes
  // before "b", the order of the list.
  EXPECT_EQ(log, (std::vector<std::string>{"a kinds", "b kinds", "a build", "b build", "a load", "b load", "a clean",
                                           "b clean", "a switch", "b switch"}));
}

TEST_F(ClientCoreTest, ThePermissionHelperAsksTheGivenDeviceAndShowsItsAlertsThroughTheApp) {
  auto permissions = std::make_shared<qkl::FakeDevicePermissions>();
  // Access is already denied, so the helper has its answer at once and shows the alert instead of
  // asking the person.
  permissions->setStatus(qkl::DeviceResource::kPhotoLibrary, qkl::AuthorizationStatus::kDenied);
  std::vector<std::string> alerts;
  ClientCore::Environment environment;
  environment.devicePermissions = permissions;
  // Keeps the title and leaves the callback uncalled, as if the alert stayed open.
  environment.presentPermissionAlert = [&](const std::string& title, const std::string&, std::function<void()>) {
    alerts.push_back(title);
  };
  auto core = makeCore(std::move(environment));
  // Starts as true, so the false expected below must have been written by the helper.
  bool allowed = true;
  qkl::QNSystemLimitsHelper::shared()->canAccessAssetLibrary(&allowed);
  EXPECT_FALSE(allowed);
  EXPECT_EQ(alerts, std::vector<std::string>{qkl::QNSystemLimitsHelper::kPhotoLibraryDeniedTitle});
}

using ClientCoreDeathTest = ClientCoreTest;

TEST_F(ClientCoreDeathTest, SharedAccessorsNeedARunningCore) {
  // In this style the child process starts the test program afresh and runs just this test, which
  // avoids the trouble of forking a process that has threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // No core is made in this test. The text is matched against what the dying process prints, and
  // here it also names the accessor that was called.
  EXPECT_DEATH(QKLStorageManager::sharedManager(), "QKLStorageManager::sharedManager: no client core is running");
  EXPECT_DEATH(QKLThriftSession::sharedSession(), "no client core is running");
  EXPECT_DEATH(QKLTaskManager::sharedManager(), "no client core is running");
  EXPECT_DEATH(ZAVuzuv::sharedSDK(), "ZAVuzuv::sharedSDK: no client core is running");
  EXPECT_DEATH(QKLConfigManager::sharedManager(), "no client core is running");
  EXPECT_DEATH(qkl::ObjectStorageClient::sharedClient(), "no client core is running");
}

TEST_F(ClientCoreDeathTest, MainQueueWorkNeedsAMainQueue) {
  // The check depends on how the program was built: an optimised build does not stop, so there
  // would be no death to expect.
  if constexpr (qkl::kOptimisedBuild) GTEST_SKIP() << "an optimised build logs and drops the work instead";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Takes away the queue SetUp() installed. TearDown() puts back the earlier one in any case, so
  // nothing needs restoring here.
  qkl::MainQueue::setCurrent(nullptr);
  bool ran = false;
  EXPECT_DEATH(qkl::runOnMainThread([&] { ran = true; }), "runOnMainThread: no main queue installed");
  EXPECT_DEATH(makeCore(), "ClientCore: no main queue installed");
  EXPECT_FALSE(ran);
}

}  // namespace
