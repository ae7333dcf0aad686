/*
 * Checks how an upload task stages its image on disk, sends it, and cleans up afterwards. A
 * factory writes a JPEG into the UploadImages folder below the fixture's folder; resume() then
 * sends that file as a direct PUT, which the scripted HTTP client answers when run() drives it.
 * The tests follow that path from sizes and names at staging to the URL delivered to the
 * subscriber and the final state, and also take the failing branches: a missing photo, a blocked
 * folder, a vanished staged file and an archived name that points elsewhere.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/AtomicFile.h"
#include "taskqueue/TaskQueueFixture.h"

namespace {

using UploadTaskTest = TaskQueueTest;

// Keeps the reported name as an optional, so a report without a name stays distinct from one with
// an empty name. The duration is dropped because it varies from run to run.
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

// Decodes the staged file itself instead of asking the task. An unreadable file gives {0, 0},
// which matches no expected size, so the comparison fails cleanly.
std::pair<int, int> stagedSize(const QKLUploadTask& task) {
  auto image = qkl::JpegScaler::decodeFile(task.uploadPath());
  return image ? std::pair{image->width, image->height} : std::pair{0, 0};
}

TEST_F(UploadTaskTest, StagesImagesAsJpegsThatFitTheBox) {
  const struct {
    // The longer side is limited to 1200 and the other follows the same scale: 3000 x 2000 is
    // scaled by 1200 / 3000 = 0.4 to 1200 x 800. An image already within the box, such as 800 x
    // 600, is not enlarged.
    int width, height, stagedWidth, stagedHeight;
  } cases[] = {{3000, 2000, 1200, 800}, {800, 600, 800, 600}, {1000, 3000, 400, 1200}, {1200, 1200, 1200, 1200}};
  for (const auto& c : cases) {
    auto task = QKLUploadTask::taskWithImage(gradientImage(c.width, c.height));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(stagedSize(*task), (std::pair{c.stagedWidth, c.stagedHeight})) << c.width << "x" << c.height;
    EXPECT_EQ(task->uploadPath().parent_path(), folder_ / "UploadImages");
    EXPECT_TRUE(std::regex_match(task->imageName(), std::regex("image_[0-9a-f]{8}(-[0-9a-f]{4}){3}-[0-9a-f]{12}")));
    // The staged name has a UUID of its own, so the file cannot be found from the task ID.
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
  // Offset 2 is just past the two-byte marker that opens a JPEG; the segment has to follow that
  // marker and precede the image data.
  jpeg->insert(jpeg->begin() + 2, std::begin(exif), std::end(exif));
  const auto photo = folder_ / "photo.jpg";
  // The result converts to true on failure, hence ASSERT_FALSE for a successful write.
  ASSERT_FALSE(qkl::writeFileAtomically(photo, *jpeg));
  auto task = QKLUploadTask::taskWithImageAssset(photo);
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(stagedSize(*task), (std::pair{800, 1200}));
  EXPECT_EQ(QKLUploadTask::taskWithImageAssset(folder_ / "missing.jpg"), nullptr);
}

TEST_F(UploadTaskTest, NoTaskWhenTheStagingFolderCannotBeMade) {
  // A regular file under the folder's name makes creating the directory fail, and the factory must
  // answer null instead of a task with nothing staged.
  ASSERT_FALSE(qkl::writeFileAtomically(folder_ / "UploadImages", qkl::byteView("a file in the way")));
  EXPECT_EQ(QKLUploadTask::taskWithImage(gradientImage(10, 10)), nullptr);
}

TEST_F(UploadTaskTest, ADirectUploadSendsItsUrlOnceAndDropsTheStagedFile) {
  auto analysis = std::make_shared<RecordingAnalysis>();
  // The reporter is static, shared by the tasks of the process. It is put back to null at the end
  // so that later tests do not report into this one.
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
    // rfind from position 0 can match only at the start, so this is a prefix test; the signature
    // after the colon is left unchecked.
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
  // Removed after staging and before resume(), so the loss is noticed only when the upload starts,
  // and no request may go out.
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
  // No reply is queued yet, so after this run the PUT is in flight and stays pending. Disposing
  // then must leave the count at 1, and the later reply still settles it.
  run();
  subscription.dispose();
  EXPECT_EQ(http_->pendingCount(), 1u);
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  run();
  EXPECT_EQ(http_->pendingCount(), 0u);
}

TEST_F(UploadTaskTest, StoredNamesNeverLeadOutOfTheStagingFolder) {
  qkl::ArchiveValue coder = qkl::ArchiveValue::object("QKLUploadTask");
  coder.setField("taskID", qkl::ArchiveValue::string(qkl::lowercaseUuidString()));
  coder.setField("imageName", qkl::ArchiveValue::string("../../etc/passwd"));
  // A name with path parts makes the whole decode fail; it is not trimmed to its last part. The
  // plain name below decodes, although no such file was staged.
  EXPECT_FALSE(qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder).has_value());
  coder.setField("imageName", qkl::ArchiveValue::string("image_x"));
  auto task = qkl::archiveDecode<std::shared_ptr<QKLTask>>(coder);
  // Two checks in one: the decode gave a value, and the pointer in it is not null.
  ASSERT_TRUE(task && *task);
  EXPECT_EQ(std::static_pointer_cast<QKLUploadTask>(*task)->uploadPath(), folder_ / "UploadImages" / "image_x");
}

}  // namespace
