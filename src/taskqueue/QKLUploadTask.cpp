/*
 * Stages a picture as a JPEG in a private folder, uploads that file to object storage and passes
 * the resulting URL on to a linked task. Staging comes first and only a successfully staged task
 * is handed out, so the upload works from a file that can outlive the process. In a queue the URL
 * goes into the shared chain context, which lets a repeated run skip the upload; a task used alone
 * keeps the URL itself. Cleaning drops the recorded URL and the staged file, then cleans the
 * linked task.
 */
#include "taskqueue/QKLUploadTask.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <system_error>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolder.h"
#include "platform/ObjectStorageClient.h"

namespace {

constexpr int16_t kUploadCommandId = 10000;

std::mutex analysisMutex;
std::shared_ptr<QNAnalysisReporter> installedAnalysis;  // guarded by analysisMutex

// Returns a copy of the pointer, so the reporter stays alive for the caller even if another one is
// installed after the lock is released.
std::shared_ptr<QNAnalysisReporter> installedReporter() {
  std::lock_guard lock(analysisMutex);
  return installedAnalysis;
}

// Uses the steady clock, so a change of the system time during an upload cannot distort the
// reported duration.
double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

void QKLUploadTask::setAnalysis(std::shared_ptr<QNAnalysisReporter> analysis) {
  std::lock_guard lock(analysisMutex);
  installedAnalysis = std::move(analysis);
}

void QKLUploadTask::registerArchiveClass() { registerTaskClass<QKLUploadTask>("QKLUploadTask"); }

std::filesystem::path QKLUploadTask::stagingFolder() { return qkl::dataFolder() / "UploadImages"; }

// Sets uploadLibPath_ even when the folder already exists, which is why both creating and decoding
// a task go through here. Something other than a folder at that path makes it return false.
bool QKLUploadTask::prepareStagingFolder() {
  uploadLibPath_ = stagingFolder();
  std::error_code error;
  if (!std::filesystem::is_directory(uploadLibPath_, error)) {
    std::filesystem::create_directories(uploadLibPath_, error);
    if (error || !std::filesystem::is_directory(uploadLibPath_)) {
      QKL_LOG_ERROR("创建文件夹:{} 失败", uploadLibPath_.string());
      return false;
    }
  }
  return true;
}

std::shared_ptr<QKLUploadTask> QKLUploadTask::createTask() {
  auto task = std::make_shared<QKLUploadTask>();
  return task->prepareStagingFolder() ? task : nullptr;
}

void QKLUploadTask::encodeWithCoder(qkl::ArchiveValue& coder) const {
  QKLTask::encodeWithCoder(coder);
  // Only the file name is archived. The folder is worked out again on decoding, so a stored task
  // still finds its file if the data folder has moved along with its contents.
  coder.setField("imageName", qkl::ArchiveValue::string(imageName_));
}

bool QKLUploadTask::decodeWithCoder(const qkl::ArchiveValue& coder) {
  if (!QKLTask::decodeWithCoder(coder)) return false;
  // An absent or null name still decodes and leaves imageName_ empty; the upload then fails as a
  // missing file and clean() skips the file removal.
  if (const qkl::ArchiveValue* name = coder.field("imageName"); name != nullptr && !name->isNull()) {
    if (name->kind() != qkl::ArchiveValue::Kind::kString) return false;
    imageName_ = name->asString();
  }
  // A stored name is a file name inside the staging folder, never a path leading elsewhere.
  if (imageName_.find('/') != std::string::npos || imageName_ == "." || imageName_ == "..") return false;
  return prepareStagingFolder();
}

bool QKLUploadTask::stage(const qkl::RgbImage& image) {
  qkl::Error error;
  std::optional<qkl::Bytes> jpeg = qkl::JpegScaler::encode(qkl::JpegScaler::scaleToFit(image, kMaxSide, kMaxSide), kJpegQuality, &error);
  if (!jpeg) {
    QKL_LOG_ERROR("stage image {} failed: {}", imageName_, error.reason);
    return false;
  }
  // The atomic write keeps a half-written JPEG from appearing under the final name, and mode 0600
  // limits the file to its owner.
  if (auto failed = qkl::writeFileAtomically(uploadPath(), *jpeg, 0600)) {
    QKL_LOG_ERROR("stage image {} failed: {}", imageName_, failed->reason);
    return false;
  }
  // Set last, so a task whose encoding or writing failed does not become waiting.
  setState(TaskStateWaiting);
  return true;
}

std::shared_ptr<QKLUploadTask> QKLUploadTask::taskWithImage(const qkl::RgbImage& image, const std::string& prefix) {
  auto task = createTask();
  if (!task) return nullptr;
  // The name must be set before stage(), which writes to the path for it. The prefix also selects
  // the bucket later.
  task->setImageName(prefix + "_" + qkl::lowercaseUuidString());
  return task->stage(image) ? task : nullptr;
}

std::shared_ptr<QKLUploadTask> QKLUploadTask::taskWithImage(const qkl::RgbImage& image) { return taskWithImage(image, "image"); }

std::shared_ptr<QKLUploadTask> QKLUploadTask::taskWithAvatar(const qkl::RgbImage& image) { return taskWithImage(image, "avatar"); }

std::shared_ptr<QKLUploadTask> QKLUploadTask::taskWithImageAssset(const std::filesystem::path& asset) {
  auto task = createTask();
  if (!task) return nullptr;
  task->setImageName("image_" + qkl::lowercaseUuidString());
  qkl::Error error;
  // The full-size photo lives only inside this block; what is kept is the staged JPEG.
  std::optional<qkl::RgbImage> photo = qkl::JpegScaler::decodeFile(asset, &error, std::pair{kMaxSide, kMaxSide});
  if (!photo) {
    QKL_LOG_ERROR("read photo {} failed: {}", asset.string(), error.reason);
    return nullptr;
  }
  return task->stage(*photo) ? task : nullptr;
}

QKLTaskSignal QKLUploadTask::resume() {
  setStartTime(qkl::Clock::current().now());
  QKLTaskSignal signal = uploadSignal();
  // The linked task starts only when the upload signal sends its URL, so a failed upload never
  // resumes it. The URL is only logged here and not passed as an argument; a queued chain keeps it
  // in the context under this task's id. The environment is handed over before linked->resume(),
  // which may read it while building its signal.
  if (std::shared_ptr<QKLTask> linked = linkedTask()) {
    linked->setEnvironment(environment());
    signal = signal.flattenMap([linked](const std::any& value) {
      const auto* url = std::any_cast<std::string>(&value);
      QKL_LOG_INFO("resume linkedTask {} with {}", linked->taskID(), url ? *url : std::string());
      return linked->resume();
    });
  }
  return signal.deliverOnMainThread();
}

QKLTaskSignal QKLUploadTask::uploadSignal() {
  std::weak_ptr<QKLTask> weak = weak_from_this();
  return QKLTaskSignal::create([weak](const qkl::Subscriber<std::any>& subscriber) {
    auto self = std::static_pointer_cast<QKLUploadTask>(weak.lock());
    if (!self) {
      // Completing without a value means the flattenMap in resume() has nothing to start the
      // linked task with.
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    const std::string taskID = self->taskID();
    std::shared_ptr<const QKLTaskEnvironment> environment = self->environment();
    std::shared_ptr<QKLTaskContext> context = environment ? environment->context : nullptr;
    if (context) {
      // When the upload succeeded but the linked task failed, the next attempt starts at the head
      // again, finds the URL here and goes straight to the linked task without a second put.
      if (std::optional<std::string> recorded = context->result(taskID)) {
        subscriber.sendNext(std::any(*recorded));
        subscriber.sendCompleted();
        return qkl::Disposable();
      }
    }
    // Must come before the file check below: a task used alone deletes its staged file after
    // success, so running it again would otherwise fail as a missing file.
    if (self->uploadedURL_) {
      subscriber.sendNext(std::any(*self->uploadedURL_));
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    const std::filesystem::path path = self->uploadPath();
    std::error_code error;
    if (self->imageName_.empty() || !std::filesystem::is_regular_file(path, error)) {
      QKL_LOG_WARNING("invalid(上传文件不存在) upload taskID={} ", taskID);
      subscriber.sendError(qkl::Error{qkl::kAppErrorDomain, -1, "上传的文件不存在", {}});
      return qkl::Disposable();
    }

    // Used on its own by a screen, the task has no environment: it uploads with the running
    // core's client and reports to the installed statistics.
    std::shared_ptr<qkl::ObjectStorageClient> client =
        environment && environment->objectStorage ? environment->objectStorage : qkl::ObjectStorageClient::sharedClient();
    std::shared_ptr<QNAnalysisReporter> analysis = environment ? environment->analysis : installedReporter();
    // rfind with position 0 can match only at the start, so this is a prefix test: "avatar_" plus
    // an id gives 0 and the avatar bucket, while "image_" plus an id gives npos and the image
    // bucket.
    const std::string bucket =
        self->imageName_.rfind("avatar", 0) == 0 ? client->config().avatarBucket : client->config().imageBucket;
    // The key is the staged file's name, so repeating an upload whose URL was not recorded targets
    // the same object instead of a new one.
    const std::string key = path.filename().string();
    const auto size = std::filesystem::file_size(path, error);
    // On an error file_size returns the largest value of its type, so 0 is logged instead. A file
    // of 1572864 bytes shows as 1.5000MB.
    QKL_LOG_INFO("start upload taskID={}({:.4f}MB)", taskID, static_cast<double>(error ? 0 : size) / 1024 / 1024);

    qkl::ObjectStorageClient::PutObjectRequest request;
    request.bucket = bucket;
    request.objectKey = key;
    request.file = path;
    request.contentType = "image/jpg";
    request.progress = [taskID](int64_t sent, int64_t totalSent, int64_t expected) {
      QKL_LOG_DEBUG("progress {}, {}, {} upload taskID={}", sent, totalSent, expected, taskID);
    };
    const auto started = std::chrono::steady_clock::now();
    // Shared by the completion callback and the disposable below, so that disposing after the put
    // has ended does not try to cancel it.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto put = client->putObject(std::move(request), qkl::MainQueue::current(),
                                 [weak, subscriber, client, analysis, bucket, key, taskID, started, ended](std::optional<qkl::Error> failure) {
      ended->store(true);
      // Reported before the disposed check, so a put whose subscriber has already left is still
      // counted, with -1 for failure and 0 for success.
      if (analysis) analysis->reportWithRequestName(std::nullopt, kUploadCommandId, secondsSince(started), failure ? -1 : 0);
      auto self = std::static_pointer_cast<QKLUploadTask>(weak.lock());
      // Asking for the environment may close a queue whose user has gone, which ends this
      // subscription.
      std::shared_ptr<const QKLTaskEnvironment> environment = self ? self->environment() : nullptr;
      std::shared_ptr<QKLTaskContext> context = environment ? environment->context : nullptr;
      if (subscriber.isDisposed()) return;
      if (failure) {
        QKL_LOG_ERROR("failed upload {} failed, taskID={}", failure->reason, taskID);
        subscriber.sendError(*failure);
        return;
      }
      const std::string url = client->objectUrl(bucket, key);
      if (self && context) {
        // Recorded before the next upload starts: a kill during it must not send this one again.
        context->record(taskID, url);
      } else if (self) {
        // Used directly: the URL is the result, the staged copy has done its work.
        self->uploadedURL_ = url;
        std::error_code ignored;
        std::filesystem::remove(self->uploadPath(), ignored);
      }
      // Sending the URL can start the linked task at once through resume(), so the result has to
      // be stored before this line. The URL is sent even if this task is gone, in which case it is
      // stored nowhere.
      subscriber.sendNext(std::any(url));
      // The chain's first task is moved by the queue, which is still waiting for the chain.
      if (self && (!context || !context->isRunningChain(*self))) self->setState(TaskStateClean);
      subscriber.sendCompleted();
      if (self && self->startTime()) {
        const double seconds = std::chrono::duration<double>(qkl::Clock::current().now() - *self->startTime()).count();
        QKL_LOG_INFO("finished uplad taskID={}({:.2f}s)", taskID, seconds);
      }
    });
    // Cancels only while the put is unfinished and the task is alive and running. Otherwise the
    // put goes on, and its callback stops at the disposed check without recording a URL.
    return qkl::Disposable([weak, put, taskID, ended] {
      auto self = weak.lock();
      if (!ended->load() && self && self->state() == TaskStateRunning) {
        QKL_LOG_WARNING("cancelled upload taskID={} ", taskID);
        put->cancel();
      }
    });
  });
}

// Returns false when a staged file exists but cannot be removed, or when the linked task's clean
// fails; the queue's removeTaskWithID then keeps the task. A file that is already gone counts as
// cleaned, so the call can be repeated.
bool QKLUploadTask::clean() {
  bool cleaned = true;
  std::shared_ptr<const QKLTaskEnvironment> environment = this->environment();
  // Forgetting the URL also means that a later run of this task no longer takes the shortcut in
  // uploadSignal().
  if (environment && environment->context) environment->context->forget(taskID());
  std::error_code error;
  if (!imageName_.empty() && std::filesystem::exists(uploadPath(), error)) {
    if (!std::filesystem::remove(uploadPath(), error) || error) {
      QKL_LOG_WARNING("clean task {} er", taskID());
      cleaned = false;
    }
  }
  if (std::shared_ptr<QKLTask> linked = linkedTask()) {
    linked->setEnvironment(environment);
    // linked->clean() stands on the left of && so that it runs even when this task's own file
    // could not be removed: false here and true there still gives false, but the linked task has
    // been cleaned.
    cleaned = linked->clean() && cleaned;
  }
  return cleaned;
}
