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
#include "foundation/RunningInstance.h"
#include "platform/ObjectStorageClient.h"
#include "storage/KeyValueStore.h"
#include "taskqueue/QKLPostFeedTask.h"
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
    qkl::RunningShared<qkl::ObjectStorageClient>::exchange(std::make_shared<qkl::ObjectStorageClient>(config, http_));
  }

  void TearDown() override {
    QKLThriftRequestTask::setSender(nullptr);
    QKLTaskManager::setSharedManager(nullptr);
    QKLFeedManager::setSharedManager(nullptr);
    qkl::RunningShared<qkl::ObjectStorageClient>::exchange(nullptr);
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

  // A post as the writer makes it: a placeholder announced on the post channel, one staged upload
  // per photo linked in order, then the post task whose photo list holds the uploads' ids.
  struct Post {
    std::shared_ptr<QKLFeed> placeholder;
    std::vector<std::shared_ptr<QKLUploadTask>> uploads;
    std::shared_ptr<QKLPostFeedTask> post;
    std::shared_ptr<QKLTask> head;
  };
  Post makePost(int photos, const std::string& text = "hello") {
    Post result;
    auto request = std::make_shared<QKLPostFeedReq>();
    auto content = std::make_shared<QKLLinkText>();
    content->setText(text);
    request->setContent(content);
    result.placeholder = std::make_shared<QKLFeed>();
    result.placeholder->setFeedId(0);
    result.placeholder->setUuid(qkl::lowercaseUuidString());
    result.placeholder->setContent(content);
    auto ids = std::make_shared<std::vector<std::string>>();
    for (int i = 0; i < photos; ++i) {
      auto upload = QKLUploadTask::taskWithImage(gradientImage(40 + i, 30));
      ids->push_back(upload->taskID());
      result.uploads.push_back(upload);
    }
    if (photos > 0) request->setPhotoList(ids);
    request->setFakeId(*result.placeholder->uuid());
    result.post = QKLPostFeedTask::createTask(request);
    result.head = photos > 0 ? std::static_pointer_cast<QKLTask>(result.uploads.front()) : result.post;
    for (size_t i = 1; i < result.uploads.size(); ++i) result.head->linkTask(result.uploads[i]);
    if (photos > 0) result.head->linkTask(result.post);
    feeds_->postChannel().leadingTerminal().sendNext(result.placeholder);
    return result;
  }

  // Answers every post with a stored feed (id 700 + n) holding the request's photos and text;
  // `failures` posts fail first. Records the requests.
  void answerPosts(int failures = 0) {
    auto left = std::make_shared<int>(failures);
    QKLThriftRequestTask::setSender([this, left](std::shared_ptr<qkl::ProtocolStruct> request) {
      auto post = std::dynamic_pointer_cast<QKLPostFeedReq>(request);
      sentPosts_.push_back(post->photoList() ? *post->photoList() : std::vector<std::string>{});
      if (*left > 0) {
        --*left;
        return QKLResponseSignal::error(someError());
      }
      auto feed = std::make_shared<QKLFeed>();
      feed->setFeedId(700 + static_cast<int64_t>(sentPosts_.size()));
      feed->setContent(std::make_shared<QKLLinkText>(*post->content()));
      feed->setPhotoList(post->photoList());
      auto response = std::make_shared<QKLPostFeedRsp>();
      response->setFeedId(feed->feedId());
      response->setFakeId(post->fakeId());
      response->setFeed(feed);
      return QKLResponseSignal::just(response);
    });
  }

  std::vector<std::vector<std::string>> sentPosts_;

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
