#ifndef QKL_TASKQUEUE_QKLUPLOADTASK_H_
#define QKL_TASKQUEUE_QKLUPLOADTASK_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/JpegScaler.h"
#include "taskqueue/QKLTask.h"
#include "transport/QNAnalysisReporter.h"

// Turns one picked photo or image into a JPEG in the staging folder "UploadImages" of the data
// folder (at most 1200 x 1200, quality 0.6) and uploads it to the object-storage service; the
// object's URL is its result. The file is named, and the object keyed, by the prefix ("image" or
// "avatar"), "_" and a fresh lower-case UUID; avatars go to the avatar bucket, the rest to the
// image bucket.
//
// In the queue it uploads through its environment's object storage and records the URL in the
// chain's context, so that a retried chain never uploads
// the same file twice, and carries on into the next task of its chain with it; the staged files
// and the recorded URLs stay until the chain is cleaned. Used directly by a screen, it sends the
// URL once and deletes its staged file when the upload is done.
//
// Main thread only, except the factories, which may run on any thread.
class QKLUploadTask : public QKLTask {
 public:
  // A task with a staged-file name still to be given; none when the staging folder cannot be
  // made. Prefer the factories.
  static std::shared_ptr<QKLUploadTask> createTask();
  explicit QKLUploadTask(RestoreTag tag) : QKLTask(tag) {}
  QKLUploadTask() = default;

  // Stages the photo file `asset` (a JPEG, turned upright) as "image_<uuid>"; none when the
  // staging folder cannot be made or the photo cannot be read or written.
  static std::shared_ptr<QKLUploadTask> taskWithImageAssset(const std::filesystem::path& asset);
  static std::shared_ptr<QKLUploadTask> taskWithImage(const qkl::RgbImage& image);
  static std::shared_ptr<QKLUploadTask> taskWithAvatar(const qkl::RgbImage& image);
  static std::shared_ptr<QKLUploadTask> taskWithImage(const qkl::RgbImage& image, const std::string& prefix);

  const char* archiveClassName() const override { return "QKLUploadTask"; }
  void encodeWithCoder(qkl::ArchiveValue& coder) const override;
  bool decodeWithCoder(const qkl::ArchiveValue& coder) override;

  // Sends the recorded URL, or uploads the staged file and sends its URL; with a linked task it
  // carries on into that task's signal. Ends with error -1 "上传的文件不存在" when the staged file
  // is missing. Delivered on the main thread.
  QKLTaskSignal resume() override;
  // Forgets the recorded URL, deletes the staged file, then cleans the rest of the chain; false
  // when a file could not be deleted.
  bool clean() override;

  const std::string& imageName() const { return imageName_; }
  void setImageName(std::string name) { imageName_ = std::move(name); }
  const std::filesystem::path& uploadLibPath() const { return uploadLibPath_; }
  std::filesystem::path uploadPath() const { return uploadLibPath_ / imageName_; }

  // The staging folder: "UploadImages" in the data folder.
  static std::filesystem::path stagingFolder();

  // Where the statistics of uploads used on their own go (command id 10000); nothing is recorded
  // without one. Queued uploads report to their environment's.
  static void setAnalysis(std::shared_ptr<QNAnalysisReporter> analysis);

  static void registerArchiveClass();

  // Largest side of a staged image, and its JPEG quality.
  static constexpr int kMaxSide = 1200;
  static constexpr double kJpegQuality = 0.6;

 private:
  // Makes the staging folder when missing; false (logged) when it cannot be made.
  bool prepareStagingFolder();
  bool stage(const qkl::RgbImage& image);
  QKLTaskSignal uploadSignal();

  std::string imageName_;
  std::filesystem::path uploadLibPath_;
  // The URL of a finished direct upload, whose staged file is gone.
  std::optional<std::string> uploadedURL_;
};

#endif  // QKL_TASKQUEUE_QKLUPLOADTASK_H_
