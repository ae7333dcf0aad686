// A post whose client dies at any moment of its way out is published exactly once, with all of
// its photos: by the next run of the client on its own, or, when the client died in the post's
// last attempt, once the user resends the post that the next run shows as failed. The client
// runs as a separate process (this test program again, running PostCrashDriver.Run) so that it
// can be killed for real.

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "MessageServer.h"
#include "circle/QKLCirclePostService.h"
#include "circle/QKLPostFeedTask.h"
#include "circlemodel/QKLFeedManager.h"
#include "core/CircleModule.h"
#include "core/ClientCore.h"
#include "devserver/circle/CircleService.h"
#include "devserver/storage/ObjectStorageService.h"
#include "foundation/ThreadMainQueue.h"
#include "foundation/Uuid.h"
#include "platform/CurlHttpClient.h"
#include "platform/DataFolder.h"
#include "platform/ObjectStorageClient.h"
#include "platform/UserDefaults.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "taskqueue/QKLTaskManager.h"
#include "taskqueue/QKLUploadTask.h"
#include "session/QKLClientSessionAccount.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "transport/QKLThriftSession.h"
#include "transport/QKLThriftURLSession.h"
#include "transport/QNServerAddressManager.h"

extern char** environ;

namespace {

constexpr auto kWait = std::chrono::seconds(60);
constexpr const char* kKeyId = "QKLCRASHTEST0001";

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

qkl::RgbImage photo(int shade) {
  qkl::RgbImage image{1600, 1200, {}};
  image.pixels.resize(static_cast<size_t>(image.width) * image.height * 3);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint8_t>((i / 7 + shade * 40) % 256);
  return image;
}

// ---- the client process ----

TEST(PostCrashDriver, Run) {
  const std::string mode = env("QKL_POST_DRIVER");
  if (mode.empty()) GTEST_SKIP() << "run by PostCrashTest only";
  const std::filesystem::path dir = env("QKL_DRIVER_DIR");
  qkl::setDataFolder(dir);
  auto main = std::make_shared<qkl::ThreadMainQueue>("driver.main");
  qkl::MainQueue::setCurrent(main);
  auto onMain = [&](std::function<void()> work) {
    std::promise<void> done;
    main->post([&] {
      work();
      done.set_value();
    });
    done.get_future().wait();
  };

  // The client core, as the application builds it.
  auto defaults = std::make_shared<qkl::UserDefaults>(dir / "defaults.json");
  ClientCore::Environment environment;
  environment.storage.libraryFolder = dir / "Library";
  environment.storage.databaseVersion = [] { return int64_t{1}; };
  environment.storage.shortVersion = [] { return std::string("1.0"); };
  environment.storage.userDefaults = defaults.get();
  environment.userDefaults = defaults;
  environment.serverAddresses = std::vector<std::string>{env("QKL_DRIVER_SERVER")};
  environment.makeAccountLibrary = [] { return nullptr; };
  qkl::ObjectStorageConfig config;
  config.endpoint = env("QKL_DRIVER_STORAGE");
  config.accessKeyId = kKeyId;
  config.accessKeySecret = env("QKL_DRIVER_SECRET");
  config.imageBucket = "qkl-images";
  config.avatarBucket = "qkl-avatars";
  environment.makeObjectStorageClient = [config] {
    return std::make_shared<qkl::ObjectStorageClient>(config, std::make_shared<qkl::CurlHttpClient>());
  };
  ClientCore core(std::move(environment));
  QKLStorageManager& storage = core.storage();
  QKLLoginManager& login = core.login();

  auto request = std::make_shared<QKLLoginReq>();
  request->setUserName("teacher_wang");
  request->setPassword("demo123");
  std::promise<bool> signedIn;
  onMain([&] {
    core.session().sendHttpRequest(request).subscribe([](const auto&) {}, [&](const qkl::Error&) { signedIn.set_value(false); },
                                                         [&] { signedIn.set_value(true); });
  });
  ASSERT_TRUE(signedIn.get_future().get());


  std::shared_ptr<QKLTaskManager> tasks;
  onMain([&] {
    storage.loadUserDB(std::to_string(login.cookie()->userId()));
    tasks = core.tasks();
  });

  if (mode == "post") {
    onMain([&] {
      // What the writer does: stage the photos, chain their uploads before the post, show the
      // placeholder, queue the chain and start the queue.
      auto post = std::make_shared<QKLPostFeedReq>();
      auto content = std::make_shared<QKLLinkText>();
      content->setText("运动会照片");
      post->setContent(content);
      post->setFakeId(qkl::lowercaseUuidString());
      auto ids = std::make_shared<std::vector<std::string>>();
      std::shared_ptr<QKLTask> head;
      for (int i = 0; i < 3; ++i) {
        auto upload = QKLUploadTask::taskWithImage(photo(i));
        ids->push_back(upload->taskID());
        head ? (void)head->linkTask(upload) : (void)(head = upload);
      }
      post->setPhotoList(ids);
      head->linkTask(QKLPostFeedTask::createTask(post));
      auto placeholder = std::make_shared<QKLFeed>();
      placeholder->setFeedId(0);
      placeholder->setUuid(*post->fakeId());
      core.module<CircleModule>()->feeds()->postChannel().leadingTerminal().sendNext(placeholder);
      tasks->addTask(head);
      tasks->resume();
    });
    pause();  // until the test kills this process
    std::_Exit(3);
  }

  // mode "resume": what start-up does for a signed-in user, then what the user does with a post
  // shown as failed: resend it. The number of such posts is left for the test in "pending".
  onMain([&] {
    std::vector<std::string> failed;
    for (const auto& head : tasks->pendingTasks()) {
      for (std::shared_ptr<QKLTask> task = head; task; task = task->linkedTask()) {
        if (auto post = std::dynamic_pointer_cast<QKLPostFeedTask>(task)) failed.push_back(post->fakeId());
      }
    }
    std::ofstream(dir / "pending") << failed.size();
    tasks->resume();
    for (const std::string& fakeId : failed) core.module<CircleModule>()->posts()->resendFakeFeed(fakeId);
  });
  bool emptied = false;
  const auto deadline = std::chrono::steady_clock::now() + kWait;
  while (!emptied && std::chrono::steady_clock::now() < deadline) {
    onMain([&] { emptied = tasks->taskQueue().empty() && core.module<CircleModule>()->feeds()->fakeFeedList().empty(); });
    if (!emptied) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::_Exit(emptied ? 0 : 4);
}

// ---- the test ----

pid_t spawnDriver(const std::string& mode, const std::vector<std::string>& settings) {
  std::vector<std::string> variables{"QKL_POST_DRIVER=" + mode};
  variables.insert(variables.end(), settings.begin(), settings.end());
  std::vector<char*> envp;
  for (auto& variable : variables) envp.push_back(variable.data());
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string filter = "--gtest_filter=PostCrashDriver.Run";
  char* argv[] = {self.data(), filter.data(), nullptr};
  pid_t pid = 0;
  return posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp.data()) == 0 ? pid : -1;
}

// The exit status of `pid`, or none when it has not ended within `timeout` (it is then killed).
std::optional<int> waitForExit(pid_t pid, std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One moment at which the client is killed: how the servers are set up to stop the client there,
// what it waits for before the kill, and whether the next run shows the post as failed.
struct KillMoment {
  const char* name;
  int failedPuts;         // the first puts are refused (403: the client does not retry them)
  int putsLetThrough;     // then puts go through until this many have, and the next one is held
  bool holdPostReply;     // the server stores the post but holds its answer
  bool shownAsFailed;     // the next run finds the post given up
};

class PostCrashTest : public ::testing::TestWithParam<KillMoment> {};

TEST_P(PostCrashTest, APostKilledAtAnyMomentIsPublishedExactlyOnce) {
  const KillMoment& moment = GetParam();
  const auto dir = std::filesystem::temp_directory_path() / ("qkl-post-crash-" + qkl::lowercaseUuidString());
  std::filesystem::create_directories(dir);
  const std::string secret = qkl::randomText(30);

  qkl::devserver::MessageServer::Options options;
  options.bodyKey = qkl::devserver::MessageServer::bodyKeyFromBundle().value_or("");
  qkl::devserver::MessageServer server(options);
  ASSERT_TRUE(server.isLoaded());
  qkl::devserver::CircleService circle([&server](int64_t userId) { return server.data().userInfo(userId); });
  server.addService(circle.asService());
  ASSERT_GT(server.listen(), 0);
  qkl::devserver::ObjectStorageService storage({kKeyId, secret, {"qkl-images", "qkl-avatars"}});
  const int storagePort = storage.listen();
  ASSERT_GT(storagePort, 0);
  const std::vector<std::string> settings{"QKL_DRIVER_DIR=" + dir.string(),
                                          "QKL_DRIVER_SERVER=http://127.0.0.1:" + std::to_string(server.port()),
                                          "QKL_DRIVER_STORAGE=http://localhost:" + std::to_string(storagePort),
                                          "QKL_DRIVER_SECRET=" + secret};

  if (moment.failedPuts > 0) storage.failNextPuts(moment.failedPuts, 403);
  if (moment.holdPostReply) {
    circle.holdReplies(true);
  } else {
    storage.holdPuts(true, static_cast<size_t>(moment.putsLetThrough));
  }
  const pid_t first = spawnDriver("post", settings);
  ASSERT_GT(first, 0);
  const bool reached = moment.holdPostReply ? circle.waitForHeld(1, kWait) : storage.waitForHeld(1, kWait);
  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  storage.holdPuts(false);
  circle.holdReplies(false);
  ASSERT_TRUE(reached) << "the client never reached the moment";
  EXPECT_EQ(circle.posts().size(), moment.holdPostReply ? 1u : 0u);

  const pid_t second = spawnDriver("resume", settings);
  ASSERT_GT(second, 0);
  EXPECT_EQ(waitForExit(second, std::chrono::seconds(90)), 0) << "the next run did not finish the post";
  std::ifstream pending(dir / "pending");
  int shownAsFailed = -1;
  pending >> shownAsFailed;
  EXPECT_EQ(shownAsFailed, moment.shownAsFailed ? 1 : 0);

  const auto posts = circle.posts();
  ASSERT_EQ(posts.size(), 1u) << "published exactly once";
  ASSERT_TRUE(posts[0].request->photoList());
  const auto& photos = *posts[0].request->photoList();
  ASSERT_EQ(photos.size(), 3u);
  const std::string prefix = "http://qkl-images.localhost:" + std::to_string(storagePort) + "/";
  std::set<std::string> keys;
  for (const std::string& url : photos) {
    ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
    const std::string key = url.substr(prefix.size());
    EXPECT_TRUE(storage.object("qkl-images", key)) << key;
    keys.insert(key);
  }
  EXPECT_EQ(keys.size(), 3u);
  const auto stored = storage.keys("qkl-images");
  EXPECT_EQ(std::set<std::string>(stored.begin(), stored.end()), keys) << "each photo is stored once, nothing else";
  std::map<std::string, int> accepted;
  for (const auto& put : storage.puts()) {
    if (put.status == 200) ++accepted[put.key];
  }
  for (const auto& [key, count] : accepted) EXPECT_LE(count, 2) << key << " went up more than twice";
  EXPECT_TRUE(std::filesystem::is_empty(dir / "UploadImages")) << "no staged file is left";

  server.stop();
  storage.stop();
  std::filesystem::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Moments, PostCrashTest,
    ::testing::Values(KillMoment{"duringTheFirstUpload", 0, 0, false, false},
                      KillMoment{"betweenUploads", 0, 1, false, false},
                      KillMoment{"afterTheServerStoredThePost", 0, 0, true, false},
                      // Two attempts are refused at the first photo; the third gets it up (and
                      // stores its state) and is killed at the second.
                      KillMoment{"duringTheLastAttempt", 2, 1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
