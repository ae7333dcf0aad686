#ifndef QKL_TESTS_TASKQUEUE_TASKQUEUEFIXTURE_H_
#define QKL_TESTS_TASKQUEUE_TASKQUEUEFIXTURE_H_

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "circle/QKLFeedManager.h"
#include "foundation/Error.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/DataFolder.h"
#include "platform/FakeHttpClient.h"
#include "platform/ObjectStorageClient.h"
#include "storage/KeyValueStore.h"
#include "taskqueue/QKLTaskManager.h"
#include "taskqueue/QKLThriftRequestTask.h"
#include "taskqueue/QKLUploadTask.h"

// A task whose work the test scripts: each start takes the next outcome (none: success, else
// that error); with no outcome left the work never ends until finish() is called.
class ScriptedTask : public QKLTask {
 public:
  ScriptedTask() = default;
  explicit ScriptedTask(RestoreTag tag) : QKLTask(tag) {}

  const char* archiveClassName() const override { return "ScriptedTask"; }
  static void registerClass() { registerTaskClass<ScriptedTask>("ScriptedTask"); }

  QKLTaskSignal resume() override {
    ++starts;
    if (outcomes.empty()) {
      return QKLTaskSignal::create([this](const qkl::Subscriber<std::any>& subscriber) {
        held = subscriber;
        return qkl::Disposable([this] { ++disposals; });
      });
    }
    std::optional<qkl::Error> outcome = outcomes.front();
    outcomes.pop_front();
    return outcome ? QKLTaskSignal::error(*outcome) : QKLTaskSignal::empty();
  }
  bool clean() override {
    ++cleans;
    return cleanResult;
  }
  // Ends held work.
  void finish(std::optional<qkl::Error> error = std::nullopt) {
    if (!held) return;
    auto subscriber = *held;
    held.reset();
    error ? subscriber.sendError(*error) : subscriber.sendCompleted();
  }

  std::deque<std::optional<qkl::Error>> outcomes;
  std::optional<qkl::Subscriber<std::any>> held;
  bool cleanResult = true;
  int starts = 0;
  int cleans = 0;
  int disposals = 0;
};

inline qkl::Error someError() { return qkl::Error{qkl::kAppErrorDomain, 500, "boom", {}}; }

// A virtual main queue, a data folder of its own, two user stores (users 1001 and 1002) of which
// one is current, a feed manager and an object-storage client over a fake HTTP client.
class TaskQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("qkl-taskqueue-" + qkl::lowercaseUuidString());
    std::filesystem::create_directories(folder_);
    qkl::setDataFolder(folder_);
    queue_ = std::make_shared<qkl::VirtualMainQueue>();
    previousQueue_ = qkl::MainQueue::setCurrent(queue_);
    QKLTask::registerArchiveClasses();
    ScriptedTask::registerClass();
    storeA_ = KeyValueStore::openAt(folder_, "1001");
    storeB_ = KeyValueStore::openAt(folder_, "1002");
    current_ = storeA_;
    feeds_ = QKLFeedManager::create([this] { return current_; });
    QKLFeedManager::setSharedManager(feeds_);
    http_ = std::make_shared<qkl::FakeHttpClient>();
    qkl::ObjectStorageConfig config;
    config.endpoint = "http://oss.test";
    config.accessKeyId = "AKIDTEST00000001";
    config.accessKeySecret = "secret";
    config.imageBucket = "img-bucket";
    config.avatarBucket = "avatar-bucket";
    qkl::ObjectStorageClient::setSharedClient(std::make_shared<qkl::ObjectStorageClient>(config, http_));
  }

  void TearDown() override {
    QKLThriftRequestTask::setSender(nullptr);
    QKLTaskManager::setSharedManager(nullptr);
    QKLFeedManager::setSharedManager(nullptr);
    qkl::ObjectStorageClient::setSharedClient(nullptr);
    feeds_.reset();
    http_.reset();
    queue_->runUntilIdle();
    qkl::MainQueue::setCurrent(previousQueue_);
    storeA_.reset();
    storeB_.reset();
    current_.reset();
    qkl::setDataFolder({});
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }

  std::shared_ptr<QKLTaskManager> makeManager() {
    auto manager = QKLTaskManager::create([this] { return current_; });
    QKLTaskManager::setSharedManager(manager);
    return manager;
  }

  void run() { queue_->runUntilIdle(); }

  std::filesystem::path folder_;
  std::shared_ptr<qkl::VirtualMainQueue> queue_;
  std::shared_ptr<qkl::MainQueue> previousQueue_;
  std::shared_ptr<KeyValueStore> storeA_;
  std::shared_ptr<KeyValueStore> storeB_;
  std::shared_ptr<KeyValueStore> current_;
  std::shared_ptr<QKLFeedManager> feeds_;
  std::shared_ptr<qkl::FakeHttpClient> http_;
};

#endif  // QKL_TESTS_TASKQUEUE_TASKQUEUEFIXTURE_H_
