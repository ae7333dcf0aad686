// The picture side of StropheImClient: a sent picture's local copy, thumbnail and upload, and the
// thumbnails of received pictures.
#include <system_error>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "im/StropheImClient.h"
#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"
#include "platform/JpegScaler.h"
#include "platform/ObjectStorageClient.h"

namespace qkl {
namespace {

// Lower than the full picture's, as the thumbnail is shown in a small box.
constexpr double kThumbnailQuality = 0.7;
// Used when the message names no quality or one outside the accepted range.
constexpr double kDefaultQuality = 0.8;
// A received thumbnail larger than this is not kept.
constexpr uintmax_t kMaxThumbnailBytes = 2u << 20;

// Leaves out the slash, the percent sign and the question mark, so a key is a single path segment
// with no escapes or query.
bool keyCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
}

}  // namespace

// Takes the address of an empty key in the image bucket as the required prefix, compares it
// literally, then checks what follows. After the prefix, "chat_1.jpg" passes, "a/b.jpg" fails at
// the slash and "a.jpg?x=1" at the question mark. Without a configured bucket and endpoint nothing
// matches.
bool StropheImClient::isImageUrl(const std::string& url) const {
  const auto& storage = settings_.objectStorage;
  if (!storage || storage->config().imageBucket.empty() || storage->config().endpoint.empty()) return false;
  const std::string prefix = storage->objectUrl(storage->config().imageBucket, "");
  if (prefix.rfind("http://", 0) != 0 && prefix.rfind("https://", 0) != 0) return false;
  // The size test also refuses the bare bucket address, which names no picture.
  if (url.size() <= prefix.size() || url.compare(0, prefix.size(), prefix) != 0) return false;
  const std::string key = url.substr(prefix.size());
  // Dots are allowed one by one by keyCharacter, so a pair of them has to be caught separately.
  if (key.find("..") != std::string::npos) return false;
  for (char c : key) {
    if (!keyCharacter(c)) return false;
  }
  return true;
}

// Only works out the path; the methods that write into the folder create it first.
std::filesystem::path StropheImClient::mediaFolder() const {
  if (username_.empty()) return {};
  if (settings_.mediaFolder) return settings_.mediaFolder(username_);
  return std::filesystem::temp_directory_path() / ("qkl-im-media-" + username_);
}

bool StropheImClient::isMediaFile(const std::string& path) const {
  const std::filesystem::path folder = mediaFolder();
  if (folder.empty() || path.empty()) return false;
  std::error_code error;
  // Resolves symbolic links and ".." in the part that exists, and also accepts a file that is not
  // there yet. Both sides need it, or two spellings of one folder would compare as different.
  const auto base = std::filesystem::weakly_canonical(folder, error);
  if (error) return false;
  const auto file = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  const auto relative = file.lexically_relative(base);
  // Against /m/u, the file /m/u/a.jpg gives "a.jpg" and passes, /m/u2/a.jpg gives "../u2/a.jpg"
  // and fails on its first part, and the folder itself gives "." and fails. A plain prefix
  // comparison would take /m/u2 for a part of /m/u.
  return !relative.empty() && *relative.begin() != ".." && relative.is_relative() && relative != ".";
}

// On success both files are on disk and the body holds their paths, which uploadPicture depends
// on. Nothing is sent here, and an error leaves the body as it was.
std::optional<ImError> StropheImClient::preparePicture(const ImMessagePtr& message) {
  auto body = message->firstBody();
  if (!settings_.objectStorage || !settings_.objectStorage->config().isComplete()) {
    return ImError{kImErrorInvalidArgument, "图片无法发送"};
  }
  std::error_code ignored;
  // The path is set only once both files are written, so a message that has one was prepared
  // before.
  if (!body->localPath.empty()) {
    // Sent before: the stored copy goes up again.
    if (!std::filesystem::exists(body->localPath, ignored) || !std::filesystem::exists(body->thumbnailLocalPath, ignored)) {
      return ImError{kImErrorInvalidArgument, "图片已不存在"};
    }
    return std::nullopt;
  }
  if (!body->image || body->image->data.empty()) return ImError{kImErrorInvalidArgument, "图片为空"};
  Error error;
  // The picture is decoded and encoded again instead of passed on as received, so input that
  // cannot be decoded is refused here, before any file is written.
  auto decoded = JpegScaler::decode(byteView(body->image->data), &error);
  if (!decoded || decoded->empty()) return ImError{kImErrorInvalidArgument, "不是图片"};
  double quality = body->image->options ? body->image->options->compressionQuality() : kDefaultQuality;
  // Written as a negated range so that NaN, which fails both comparisons, falls back as well: 0
  // and 1.5 become 0.8, while 1 is kept.
  if (!(quality > 0 && quality <= 1)) quality = kDefaultQuality;
  auto full = JpegScaler::encode(*decoded, quality, &error);
  auto thumbnail = JpegScaler::encode(JpegScaler::scaleToFit(*decoded, kThumbnailSide, kThumbnailSide), kThumbnailQuality, &error);
  if (!full || !thumbnail) return ImError{kImErrorInvalidArgument, "不是图片"};

  const std::filesystem::path folder = mediaFolder();
  if (folder.empty()) return ImError{kImErrorFailure, "图片保存失败"};
  std::filesystem::create_directories(folder, ignored);
  const std::string name = lowercaseUuidString();
  const auto fullPath = folder / (name + ".jpg");
  const auto thumbnailPath = folder / (name + "_thumb.jpg");
  // The second write is skipped when the first fails. If only the thumbnail fails, the full
  // picture already written is removed so that no half pair stays behind.
  if (writeFileAtomically(fullPath, *full) || writeFileAtomically(thumbnailPath, *thumbnail)) {
    std::filesystem::remove(fullPath, ignored);
    return ImError{kImErrorFailure, "图片保存失败"};
  }
  body->localPath = fullPath.string();
  body->thumbnailLocalPath = thumbnailPath.string();
  body->thumbnailDownloadStatus = kImDownloadDone;
  body->width = decoded->width;
  body->height = decoded->height;
  // The files take over from here, and the picture's bytes need not stay in memory with the
  // message. The store is updated afterwards so that the paths are saved too.
  body->image.reset();
  local_->update(message);
  return std::nullopt;
}

// Requires a successful preparePicture, for the two local files and the storage. Both uploads run
// side by side and report through the main queue, which is why the shared counter needs no lock.
void StropheImClient::uploadPicture(const ImMessagePtr& message) {
  auto body = message->firstBody();
  auto storage = settings_.objectStorage;
  auto queue = requireMainQueue("StropheImClient");
  if (!queue) return;
  const std::string bucket = storage->config().imageBucket;
  // A fresh name for each upload, so sending again does not write over an earlier object. Its
  // characters are among those isImageUrl accepts.
  const std::string name = "chat_" + lowercaseUuidString();
  const std::string fullKey = name + ".jpg";
  const std::string thumbnailKey = name + "_thumb.jpg";
  struct Upload {
    int left = 2;
    bool failed = false;
  };
  auto upload = std::make_shared<Upload>();
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  const std::string id = message->messageId;
  const std::string user = username_;
  // Both uploads get a copy of this callback, sharing one Upload. The first report takes left from
  // 2 to 1 and returns; the second reaches 0 and settles the message, as failed if either upload
  // was.
  auto done = [weak, upload, message, body, storage, bucket, fullKey, thumbnailKey, id, user](std::optional<Error> error) {
    if (error) upload->failed = true;
    if (--upload->left > 0) return;
    auto self = weak.lock();
    // After a change of user, local_ is another person's store, so the result must not be written
    // to it.
    if (!self || !self->local_ || self->username_ != user) return;
    // Cleared on success and on failure alike, because the upload is no longer under way in either
    // case.
    self->local_->store().removeUpload(id);
    if (upload->failed) {
      QKL_LOG_WARNING("chat picture {} not uploaded", id);
      self->markFailed(id, ImError{kImErrorConnectionFailure, "图片上传失败"}, true);
      return;
    }
    // The addresses are filled in only when both objects are stored, so receivers are not sent one
    // that leads nowhere. Queueing comes last because the outgoing message has to carry them.
    body->remotePath = storage->objectUrl(bucket, fullKey);
    body->thumbnailRemotePath = storage->objectUrl(bucket, thumbnailKey);
    self->local_->update(message);
    self->queue(message);
  };
  storage->putObject({bucket, fullKey, body->localPath, "image/jpeg", "", nullptr}, queue, done);
  storage->putObject({bucket, thumbnailKey, body->thumbnailLocalPath, "image/jpeg", "", nullptr}, queue, done);
}

void StropheImClient::asyncFetchMessageThumbnail(const ImMessagePtr& message, MessageCompletion completion) {
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  // Every outcome goes through here and is posted, so even an immediate refusal reaches the
  // completion after this call has returned. If the client is gone, nobody is called.
  auto finish = [weak, message, completion](std::optional<ImError> error) {
    auto self = weak.lock();
    if (!self) return;
    self->post([weak, message, completion, error] {
      if (completion) completion(message, error);
      if (auto live = weak.lock()) {
        for (const auto& listener : live->listeners()) listener->didFetchMessageThumbnail(message, error);
      }
    });
  };
  auto body = message ? message->firstBody() : nullptr;
  if (!body || body->kind != ImBodyKind::kImage) return finish(ImError{kImErrorInvalidArgument, "不是图片消息"});
  std::error_code ignored;
  // A stored path whose file has since disappeared does not count, and the thumbnail is downloaded
  // again.
  if (!body->thumbnailLocalPath.empty() && std::filesystem::exists(body->thumbnailLocalPath, ignored)) {
    body->thumbnailDownloadStatus = kImDownloadDone;
    return finish(std::nullopt);
  }
  auto queue = requireMainQueue("StropheImClient");
  const std::filesystem::path folder = mediaFolder();
  // The address came with the message, so it is fetched only if it lies in the configured image
  // bucket.
  if (!settings_.http || !local_ || !queue || folder.empty() || !isImageUrl(body->thumbnailRemotePath)) {
    return finish(ImError{kImErrorInvalidArgument, "缩略图无法下载"});
  }
  std::filesystem::create_directories(folder, ignored);
  // The file's name is our own: a peer's message id never names a path.
  const std::string destination = (folder / (lowercaseUuidString() + "_thumb.jpg")).string();
  // Remembered because another user may have signed in by the time the download ends.
  const std::string user = username_;
  HttpRequest request;
  request.method = HttpMethod::kGet;
  request.url = body->thumbnailRemotePath;
  request.timeout = std::chrono::seconds(30);
  settings_.http->download(std::move(request), destination, *queue,
                           [weak, message, body, destination, user, finish](HttpResponse response, std::optional<Error> error) {
                             auto self = weak.lock();
                             if (!self) return;
                             std::error_code ignored;
                             // The size is read only after a 2xx status. A missing file sets the
                             // error code and counts as a failure; one of exactly 2 MiB (2,097,152
                             // bytes) is still kept.
                             const bool ok = !error && response.statusCode >= 200 && response.statusCode < 300 &&
                                             std::filesystem::file_size(destination, ignored) <= kMaxThumbnailBytes && !ignored;
                             const bool sameUser = self->local_ && self->username_ == user;
                             if (!ok) {
                               // Whatever was written, partial or too large, is removed before the
                               // failure is reported.
                               std::filesystem::remove(destination, ignored);
                               body->thumbnailDownloadStatus = kImDownloadFailed;
                               QKL_LOG_WARNING("chat thumbnail of {} not fetched", message->messageId);
                               return finish(ImError{kImErrorServerError, "缩略图下载失败"});
                             }
                             body->thumbnailLocalPath = destination;
                             body->thumbnailDownloadStatus = kImDownloadDone;
                             // The message in memory gets its path in any case, but the store is
                             // written only if it still belongs to the user who asked.
                             if (sameUser) self->local_->update(message);
                             QKL_LOG_INFO("chat thumbnail of {} fetched", message->messageId);
                             finish(std::nullopt);
                           });
}

}  // namespace qkl
