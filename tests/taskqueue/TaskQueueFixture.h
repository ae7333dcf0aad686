#ifndef QKL_TESTS_TASKQUEUE_TASKQUEUEFIXTURE_H_
#define QKL_TESTS_TASKQUEUE_TASKQUEUEFIXTURE_H_

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/DataFolder.h"
#include "platform/FakeHttpClient.h"
#include "foundation/RunningInstance.h"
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

// A picture of `width` x `height` with a gradient, so that encoding has something to do.
inline qkl::RgbImage gradientImage(int width, int height) {
  qkl::RgbImage image{width, height, {}};
  image.pixels.resize(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.pixels[(static_cast<size_t>(y) * width + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / width);
      p[1] = static_cast<uint8_t>(y * 255 / height);
      p[2] = 128;
    }
  }
  return image;
}

inline qkl::Error someError() { return qkl::Error{qkl::kAppErrorDomain, 500, "boom", {}}; }

// A virtual main queue, a data folder of its own, two user stores (users 1001 and 1002) of which
// one is current, and an object-storage client over a fake HTTP client. Queues made here send
// their requests through send_ (none: every request fails).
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
    http_ = std::make_shared<qkl::FakeHttpClient>();
    qkl::ObjectStorageConfig config;
    config.endpoint = "http://oss.test";
    config.accessKeyId = "AKIDTEST00000001";
    config.accessKeySecret = "secret";
    config.imageBucket = "img-bucket";
    config.avatarBucket = "avatar-bucket";
    objectStorage_ = std::make_shared<qkl::ObjectStorageClient>(config, http_);
    qkl::RunningShared<qkl::ObjectStorageClient>::exchange(objectStorage_);
  }

  void TearDown() override {
    QKLTaskManager::setSharedManager(nullptr);
    qkl::RunningShared<qkl::ObjectStorageClient>::exchange(nullptr);
    objectStorage_.reset();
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

  // The environment a queue of the test hands its tasks.
  QKLTaskEnvironment environment() {
    QKLTaskEnvironment environment;
    environment.sender = [this](std::shared_ptr<qkl::ProtocolStruct> request) {
      return send_ ? send_(std::move(request)) : QKLResponseSignal::error(someError());
    };
    environment.objectStorage = objectStorage_;
    return environment;
  }

  std::shared_ptr<QKLTaskManager> makeManager() {
    auto manager = QKLTaskManager::create([this] { return current_; }, environment());
    QKLTaskManager::setSharedManager(manager);
    return manager;
  }

  void run() { queue_->runUntilIdle(); }

  QKLTaskEnvironment::Sender send_;

  std::filesystem::path folder_;
  std::shared_ptr<qkl::VirtualMainQueue> queue_;
  std::shared_ptr<qkl::MainQueue> previousQueue_;
  std::shared_ptr<KeyValueStore> storeA_;
  std::shared_ptr<KeyValueStore> storeB_;
  std::shared_ptr<KeyValueStore> current_;
  std::shared_ptr<qkl::FakeHttpClient> http_;
  std::shared_ptr<qkl::ObjectStorageClient> objectStorage_;
};

#endif  // QKL_TESTS_TASKQUEUE_TASKQUEUEFIXTURE_H_
