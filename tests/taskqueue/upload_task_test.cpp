#include <gtest/gtest.h>

#include <regex>

#include "platform/AtomicFile.h"
#include "taskqueue/TaskQueueFixture.h"

namespace {

using UploadTaskTest = TaskQueueTest;

class RecordingAnalysis : public QNAnalysisReporter {
 public:
  void reportWithRequestName(const std::optional<std::string>& name, int16_t cmdId, double, int16_t code) override {
    records.push_back({name, cmdId, code});
  }
  struct Record {
    std::optional<std::string> name;
    int16_t cmdId;
    int16_t code;
  };
  std::vector<Record> records;
};

std::pair<int, int> stagedSize(const QKLUploadTask& task) {
  auto image = qkl::JpegScaler::decodeFile(task.uploadPath());
  return image ? std::pair{image->width, image->height} : std::pair{0, 0};
}

TEST_F(UploadTaskTest, StagesImagesAsJpegsThatFitTheBox) {
  const struct {
    int width, height, stagedWidth, stagedHeight;
  } cases[] = {{3000, 2000, 1200, 800}, {800, 600, 800, 600}, {1000, 3000, 400, 1200}, {1200, 1200, 1200, 1200}};
  for (const auto& c : cases) {
    auto task = QKLUploadTask::taskWithImage(gradientImage(c.width, c.height));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(stagedSize(*task), (std::pair{c.stagedWidth, c.stagedHeight})) << c.width << "x" << c.height;
    EXPECT_EQ(task->uploadPath().parent_path(), folder_ / "UploadImages");
    EXPECT_TRUE(std::regex_match(task->imageName(), std::regex("image_[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
    EXPECT_NE(task->imageName(), "image_" + task->taskID());
    EXPECT_EQ(task->state(), TaskStateWaiting);
  }
}

TEST_F(UploadTaskTest, StagesAPhotoFileTurnedUpright) {
  // A 3000 x 2000 camera JPEG whose EXIF says "rotate 90°": staged upright, fitted to 800 x 1200.
  auto jpeg = qkl::JpegScaler::encode(gradientImage(3000, 2000), 0.9);
  ASSERT_TRUE(jpeg);
  const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                          0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0};
  jpeg->insert(jpeg->begin() + 2, std::begin(exif), std::end(exif));
  const auto photo = folder_ / "photo.jpg";
  ASSERT_FALSE(qkl::writeFileAtomically(photo, *jpeg));
  auto task = QKLUploadTask::taskWithImageAssset(photo);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(stagedSize(*task), (std::pair{800, 1200}));
  EXPECT_EQ(QKLUploadTask::taskWithImageAssset(folder_ / "missing.jpg"), nullptr);
}

TEST_F(UploadTaskTest, NoTaskWhenTheStagingFolderCannotBeMade) {
  ASSERT_FALSE(qkl::writeFileAtomically(folder_ / "UploadImages", qkl::byteView("a file in the way")));
  EXPECT_EQ(QKLUploadTask::taskWithImage(gradientImage(10, 10)), nullptr);
}

TEST_F(UploadTaskTest, ADirectUploadSendsItsUrlOnceAndDropsTheStagedFile) {
  auto analysis = std::make_shared<RecordingAnalysis>();
  QKLUploadTask::setAnalysis(analysis);
  const struct {
    std::shared_ptr<QKLUploadTask> task;
    const char* bucket;
  } cases[] = {{QKLUploadTask::taskWithAvatar(gradientImage(10, 10)), "avatar-bucket"},
               {QKLUploadTask::taskWithImage(gradientImage(10, 10)), "img-bucket"}};
  for (const auto& c : cases) {
    std::vector<std::string> urls;
    bool completed = false;
    c.task->resume().subscribe([&](const std::any& v) { urls.push_back(std::any_cast<std::string>(v)); }, {},
                               [&] { completed = true; });
    http_->enqueue(qkl::FakeHttpClient::reply(200));
    run();
    const std::string url = std::string("http://") + c.bucket + ".oss.test/" + c.task->imageName();
    EXPECT_EQ(urls, std::vector<std::string>{url});
    EXPECT_TRUE(completed);
    EXPECT_EQ(c.task->state(), TaskStateClean);
    EXPECT_FALSE(std::filesystem::exists(c.task->uploadPath()));
    const auto request = http_->requests().back().request;
    EXPECT_EQ(request.method, qkl::HttpMethod::kPut);
    EXPECT_EQ(request.url, url);
    EXPECT_EQ(qkl::findHttpHeader(request.headers, "Content-Type"), "image/jpg");
    EXPECT_EQ(qkl::findHttpHeader(request.headers, "Authorization")->rfind("OSS AKIDTEST00000001:", 0), 0u);
  }
  EXPECT_TRUE(std::string(cases[0].task->imageName()).starts_with("avatar_"));
  ASSERT_EQ(analysis->records.size(), 2u);
  EXPECT_EQ(analysis->records[0].name, std::nullopt);
  EXPECT_EQ(analysis->records[0].cmdId, 10000);
  EXPECT_EQ(analysis->records[0].code, 0);
  QKLUploadTask::setAnalysis(nullptr);
}

TEST_F(UploadTaskTest, AMissingStagedFileFailsWithItsOwnError) {
  auto task = QKLUploadTask::taskWithImage(gradientImage(10, 10));
  std::filesystem::remove(task->uploadPath());
  std::optional<qkl::Error> error;
  task->resume().subscribe([](const std::any&) {}, [&](const qkl::Error& e) { error = e; });
  run();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, -1);
  EXPECT_EQ(error->reason, "上传的文件不存在");
  EXPECT_TRUE(http_->requests().empty());
}

TEST_F(UploadTaskTest, DisposingADirectUploadDoesNotCancelItsPut) {
  auto task = QKLUploadTask::taskWithImage(gradientImage(10, 10));
  qkl::Disposable subscription = task->resume().subscribe([](const std::any&) {}, {});
  run();
  subscription.dispose();
  EXPECT_EQ(http_->pendingCount(), 1u);
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  run();
  EXPECT_EQ(http_->pendingCount(), 0u);
}

TEST_F(UploadTaskTest, ARetriedChainUploadsOnlyThePhotoThatFailed) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(2, "see www.a.com");
  manager->addTask(post.head);
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  http_->enqueue(qkl::FakeHttpClient::reply(403));  // refused: no retry inside the client
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  std::vector<std::shared_ptr<QKLFeed>> updates;
  qkl::ScopedDisposable listening(feeds_->updateChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) updates.push_back(feed);
      }));
  manager->resume();
  run();

  const auto requests = http_->requests();
  ASSERT_EQ(requests.size(), 3u);
  const std::string a = "http://img-bucket.oss.test/" + post.uploads[0]->imageName();
  const std::string b = "http://img-bucket.oss.test/" + post.uploads[1]->imageName();
  EXPECT_EQ(requests[0].request.url, a);
  EXPECT_EQ(requests[1].request.url, b);
  EXPECT_EQ(requests[2].request.url, b);
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{a, b}}));

  // The stored feed took the placeholder's place.
  EXPECT_TRUE(feeds_->fakeFeedList().empty());
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->uuid(), post.placeholder->uuid());
  ASSERT_TRUE(updates[0]->content()->links());
  EXPECT_EQ(updates[0]->content()->links()->at(0)->link(), "http://www.a.com");

  // The finished chain left nothing behind.
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(manager->context().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

TEST_F(UploadTaskTest, AGivenUpChainShowsItsPlaceholderAsFailedAndCanBeResent) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(1);
  std::filesystem::remove(post.uploads[0]->uploadPath());
  int announced = 0;
  qkl::ScopedDisposable listening(feeds_->postChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) ++announced;
      }));
  announced = 0;  // the replay of the writer's own announcement
  manager->addTask(post.head);
  manager->resume();
  run();
  EXPECT_EQ(post.head->state(), TaskStatePending);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(feeds_->fakeFeedList().size(), 1u);
  EXPECT_EQ(manager->pendingTasks().size(), 1u);
  EXPECT_TRUE(sentPosts_.empty());

  // Resend with the photo back in place.
  auto image = qkl::JpegScaler::encode(gradientImage(10, 10), 0.6);
  ASSERT_FALSE(qkl::writeFileAtomically(post.uploads[0]->uploadPath(), *image));
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resendFakeFeed("another placeholder");
  EXPECT_EQ(post.head->state(), TaskStatePending);
  manager->resendFakeFeed(*post.placeholder->uuid());
  EXPECT_EQ(post.head->retryCount(), 2);
  EXPECT_EQ(post.post->retryCount(), 3);
  run();
  EXPECT_EQ(sentPosts_.size(), 1u);
  EXPECT_TRUE(manager->taskQueue().empty());
}

TEST_F(UploadTaskTest, ARestoredChainCarriesOnAfterARestart) {
  answerPosts();
  {
    auto manager = makeManager();
    Post post = makePost(2);
    manager->addTask(post.head);
    http_->enqueue(qkl::FakeHttpClient::reply(200));
    manager->resume();
    run();  // the first photo is up; the second put hangs when the process ends
    ASSERT_EQ(http_->requests().size(), 2u);
    QKLTaskManager::setSharedManager(nullptr);
  }
  http_->cancelAll();  // the process is gone, and its exchange with it
  run();
  const size_t before = http_->requests().size();
  auto manager = makeManager();
  ASSERT_EQ(manager->taskQueue().size(), 1u);
  EXPECT_EQ(manager->taskQueue().front()->retryCount(), 2);
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resume();
  run();
  EXPECT_EQ(http_->requests().size(), before + 1) << "only the second photo goes up again";
  ASSERT_EQ(sentPosts_.size(), 1u);
  EXPECT_EQ(sentPosts_[0].size(), 2u);
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

TEST_F(UploadTaskTest, RemovingAPostDeletesItsStagedFiles) {
  auto manager = makeManager();
  Post post = makePost(2);
  manager->addTask(post.head);
  manager->removePostFeedTask("unknown");
  EXPECT_EQ(manager->taskQueue().size(), 1u);
  manager->removePostFeedTask(*post.placeholder->uuid());
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// Deleting a post while its photos go up stops the chain: the post is never sent, whichever
// upload was on its way, and the queue goes on with the next post.
struct DeleteMoment {
  int photos;
  int uploaded;  // photos already up when the post is deleted
};

class DeletingWhileUploading : public TaskQueueTest, public ::testing::WithParamInterface<DeleteMoment> {};

TEST_P(DeletingWhileUploading, StopsTheChainSoThePostIsNeverSent) {
  const int uploaded = GetParam().uploaded;
  answerPosts();
  auto manager = makeManager();
  Post deleted = makePost(GetParam().photos);
  Post next = makePost(0, "next");
  manager->addTask(deleted.head);
  manager->addTask(next.head);
  for (int i = 0; i < uploaded; ++i) http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resume();
  run();
  const size_t puts = http_->requests().size();
  ASSERT_EQ(puts, static_cast<size_t>(uploaded) + 1) << "the next put is on its way";
  ASSERT_EQ(manager->runningTask(), deleted.head);

  manager->removePostFeedTask(*deleted.placeholder->uuid());
  run();
  if (uploaded == 0) {
    EXPECT_EQ(http_->pendingCount(), 0u) << "the first photo's put is cancelled";
  }
  // Whatever was still on its way now succeeds, and so would any later put.
  for (int i = 0; i < 3; ++i) http_->enqueue(qkl::FakeHttpClient::reply(200));
  run();
  EXPECT_EQ(http_->requests().size(), puts) << "no further photo goes up";
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{}})) << "only the next post is sent";
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(manager->context().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// A single photo whose put ends after the deletion would otherwise be posted: nothing else of the
// chain is missing.
INSTANTIATE_TEST_SUITE_P(Moments, DeletingWhileUploading,
                         ::testing::Values(DeleteMoment{1, 0}, DeleteMoment{2, 0}, DeleteMoment{2, 1}),
                         [](const auto& info) {
                           return std::to_string(info.param.photos) + "photos" + std::to_string(info.param.uploaded) + "up";
                         });

// A client killed while a chain made its last attempt finds the chain given up at the next start:
// the post shows as failed, keeps its staged photos and goes out when the user resends it.
TEST_F(UploadTaskTest, AChainCutOffInItsLastAttemptIsGivenUpAndCanBeResent) {
  answerPosts();
  Post post = makePost(2);
  post.head->setState(TaskStateRunning);
  post.head->setRetryCount(0);
  storeA_->put(QKLTaskManager::kTaskQueueKey, std::vector<std::shared_ptr<QKLTask>>{post.head});
  auto manager = makeManager();
  ASSERT_EQ(manager->taskQueue().size(), 1u);
  EXPECT_EQ(manager->taskQueue().front()->state(), TaskStatePending);
  EXPECT_EQ(manager->pendingTasks().size(), 1u);
  EXPECT_EQ(feeds_->fakeFeedList().size(), 1u) << "the placeholder stays, now as a failed post";
  manager->resume();
  run();
  EXPECT_TRUE(http_->requests().empty()) << "a given-up chain waits for the user";

  for (int i = 0; i < 2; ++i) http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resendFakeFeed(*post.placeholder->uuid());
  run();
  ASSERT_EQ(sentPosts_.size(), 1u);
  EXPECT_EQ(sentPosts_[0].size(), 2u);
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(feeds_->fakeFeedList().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// Whatever the restore filter drops is cleaned: nothing would ever run it or delete its photos.
TEST_F(UploadTaskTest, AStoredChainThatIsDroppedAtRestartLeavesNoStagedFile) {
  std::vector<std::shared_ptr<QKLTask>> stored;
  for (int64_t state : {int64_t{TaskStateFinished}, int64_t{9}}) {
    Post post = makePost(1);
    post.head->setState(state);
    stored.push_back(post.head);
  }
  Post noAttempts = makePost(1);
  noAttempts.head->setRetryCount(0);
  stored.push_back(noAttempts.head);
  storeA_->put(QKLTaskManager::kTaskQueueKey, stored);
  storeA_->put(QKLTaskManager::kTaskContextKey,
               std::map<std::string, std::string>{{noAttempts.head->taskID(), "http://img-bucket.oss.test/x"}});
  ASSERT_FALSE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
  auto manager = makeManager();
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(manager->context().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

TEST_F(UploadTaskTest, StoredNamesNeverLeadOutOfTheStagingFolder) {
  qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLUploadTask");
  coder.setField("taskID", qkl::ArchiveValue::string(qkl::lowercaseUuidString()));
  coder.setField("imageName", qkl::ArchiveValue::string("../../etc/passwd"));
  EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder).has_value());
  coder.setField("imageName", qkl::ArchiveValue::string("image_x"));
  auto task = qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder);
  ASSERT_TRUE(task && *task);
  EXPECT_EQ(std::static_pointer_cast<QKLUploadTask>(*task)->uploadPath(), folder_ / "UploadImages" / "image_x");
}

}  // namespace
