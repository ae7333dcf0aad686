#include "ui/ImageLoader.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Crypto.h"

namespace qkl {
namespace {

std::shared_ptr<ImageLoader>& sharedLoader() {
  static std::shared_ptr<ImageLoader> loader;  // main thread only
  return loader;
}

QImage decode(const std::vector<uint8_t>& bytes) {
  QImage image;
  image.loadFromData(bytes.data(), static_cast<int>(bytes.size()));
  return image;
}

// Removes the oldest files until the folder holds at most `target` bytes; returns the bytes left.
uint64_t trimFolder(const std::filesystem::path& folder, uint64_t target) {
  std::error_code ec;
  struct Entry {
    std::filesystem::path path;
    std::filesystem::file_time_type time;
    uint64_t size;
  };
  std::vector<Entry> entries;
  uint64_t total = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    if (!entry.is_regular_file(ec)) continue;
    const uint64_t size = entry.file_size(ec);
    entries.push_back({entry.path(), entry.last_write_time(ec), size});
    total += size;
  }
  if (total <= target) return total;
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.time < b.time; });
  for (const auto& entry : entries) {
    if (total <= target) break;
    if (std::filesystem::remove(entry.path, ec)) total -= entry.size;
  }
  return total;
}

// Counts a file of `bytes` just written into the folder. The folder is listed only when the
// count is not known yet (the first write, or after the folder was cleared) and when it passes
// `capacity`; it is then trimmed to three quarters of it, so that a full cache is not listed
// again at every picture.
void noteWritten(std::optional<uint64_t>& folderBytes, const std::filesystem::path& folder, uint64_t bytes,
                 uint64_t capacity) {
  folderBytes = folderBytes ? *folderBytes + bytes : trimFolder(folder, capacity);
  if (*folderBytes > capacity) folderBytes = trimFolder(folder, capacity / 4 * 3);
}

}  // namespace

void ImageLoad::cancel() {
  if (auto loader = loader_.lock()) loader->cancel(url_, waiter_);
  loader_.reset();
}

ImageLoader::ImageLoader(std::shared_ptr<HttpClient> http, std::filesystem::path diskFolder, Options options)
    : http_(std::move(http)),
      folder_(std::move(diskFolder)),
      options_(options),
      context_(std::make_unique<QObject>()),
      io_(std::make_unique<SerialQueue>("qkl.images")) {}

ImageLoader::~ImageLoader() {
  for (auto& [url, pending] : pending_) {
    if (pending.task) pending.task->cancel();
  }
  // Drains the disk work before the context that its results are posted to goes.
  io_.reset();
}

std::shared_ptr<ImageLoader> ImageLoader::shared() { return sharedLoader(); }

void ImageLoader::setShared(std::shared_ptr<ImageLoader> loader) { sharedLoader() = std::move(loader); }

std::filesystem::path ImageLoader::diskPath(const std::string& url) const {
  return folder_ / md5Hex(std::string_view(url));
}

QImage ImageLoader::cachedImage(const std::string& url) const {
  auto found = memory_.find(url);
  return found == memory_.end() ? QImage() : found->second->second;
}

void ImageLoader::clearMemory() {
  memory_.clear();
  recent_.clear();
}

namespace {

Error cacheError(const std::error_code& code) {
  return Error{kAppErrorDomain, code.value(), code.message(), {{"NSLocalizedFailureReason", "图片缓存未能清除"}}};
}

}  // namespace

void ImageLoader::clearDisk(std::function<void(const std::optional<Error>& error)> done) {
  std::weak_ptr<ImageLoader> weak = weak_from_this();
  io_->post([weak, folder = folder_, diskBytes = diskBytes_, done = std::move(done)]() mutable {
    diskBytes->reset();  // counted again at the next write
    std::optional<Error> failure;
    std::error_code listing;
    for (std::filesystem::directory_iterator it(folder, listing), end; !listing && it != end; it.increment(listing)) {
      std::error_code removing;
      std::filesystem::remove_all(it->path(), removing);
      if (removing && !failure) failure = cacheError(removing);
    }
    // A folder not made yet holds nothing to clear.
    if (listing && listing != std::errc::no_such_file_or_directory && !failure) {
      failure = cacheError(listing);
    }
    auto self = weak.lock();
    if (!self) return;
    self->postToMain([done = std::move(done), failure = std::move(failure)] {
      if (done) done(failure);
    });
  });
}

void ImageLoader::remember(const std::string& url, const QImage& image) {
  if (auto found = memory_.find(url); found != memory_.end()) {
    found->second->second = image;
    recent_.splice(recent_.begin(), recent_, found->second);
  } else {
    recent_.emplace_front(url, image);
    memory_.emplace(url, recent_.begin());
  }
  while (memory_.size() > options_.memoryCapacity) forgetOldest();
}

void ImageLoader::forgetOldest() {
  if (recent_.empty()) return;
  memory_.erase(recent_.back().first);
  recent_.pop_back();
}

void ImageLoader::postToMain(std::function<void()> task) {
  QMetaObject::invokeMethod(context_.get(), std::move(task), Qt::QueuedConnection);
}

std::unique_ptr<ImageLoad> ImageLoader::load(const std::string& url, Completion completion) {
  auto handle = std::unique_ptr<ImageLoad>(new ImageLoad());
  if (url.empty()) {
    if (completion) completion(QImage(), Error{kURLErrorDomain, kURLErrorUnknown, "图片地址为空", {}});
    return handle;
  }
  if (auto found = memory_.find(url); found != memory_.end()) {
    recent_.splice(recent_.begin(), recent_, found->second);
    if (completion) completion(found->second->second, std::nullopt);
    return handle;
  }
  const uint64_t waiter = nextId_++;
  handle->loader_ = weak_from_this();
  handle->url_ = url;
  handle->waiter_ = waiter;
  auto [entry, created] = pending_.try_emplace(url);
  entry->second.waiters.emplace(waiter, std::move(completion));
  if (created) {
    entry->second.generation = nextId_++;
    // Room for the picture is made before it is decoded: the one it pushes out of memory is
    // freed first and its memory takes the new one, so the pictures in memory and on their way
    // stay within the capacity (the other way round, a screenful of pictures decoded at once
    // left as many freed ones behind, and the process grew past the cache by their size).
    while (!memory_.empty() && memory_.size() + pending_.size() > options_.memoryCapacity) forgetOldest();
    lookOnDisk(url, entry->second.generation);
  }
  return handle;
}

void ImageLoader::cancel(const std::string& url, uint64_t waiter) {
  auto found = pending_.find(url);
  if (found == pending_.end()) return;
  found->second.waiters.erase(waiter);
  if (!found->second.waiters.empty()) return;
  // Nobody waits: stop the download. Its completion still arrives (cancelled) and frees the slot.
  auto task = std::move(found->second.task);
  pending_.erase(found);
  if (task) task->cancel();
}

void ImageLoader::lookOnDisk(const std::string& url, uint64_t generation) {
  std::weak_ptr<ImageLoader> weak = weak_from_this();
  const auto path = diskPath(url);
  io_->post([this, weak, url, generation, path] {
    QImage image;
    if (auto bytes = readFile(path)) {
      image = decode(*bytes);
      if (image.isNull()) {
        // A damaged cache file is dropped and fetched again.
        std::error_code ec;
        std::filesystem::remove(path, ec);
      }
    }
    postToMain([weak, url, generation, image = std::move(image)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      if (!image.isNull()) {
        self->finish(url, generation, std::move(image), std::nullopt, false);
      } else {
        self->enqueueDownload(url, generation);
      }
    });
  });
}

void ImageLoader::enqueueDownload(const std::string& url, uint64_t generation) {
  queue_.emplace_back(url, generation);
  pump();
}

void ImageLoader::pump() {
  while (running_ < options_.maxConcurrent && !queue_.empty()) {
    const std::string url = queue_.front().first;
    const uint64_t generation = queue_.front().second;
    queue_.pop_front();
    auto found = pending_.find(url);
    if (found == pending_.end() || found->second.generation != generation) continue;  // cancelled
    ++running_;
    std::weak_ptr<ImageLoader> weak = weak_from_this();
    const auto folder = folder_;
    const auto path = diskPath(url);
    const uint64_t capacity = options_.diskCapacity;
    HttpRequest request{HttpMethod::kGet, url, {}, {}, options_.timeout};
    found->second.task = http_->send(
        std::move(request), *io_,
        [this, weak, url, generation, folder, path, capacity, diskBytes = diskBytes_](HttpResponse response,
                                                                                 std::optional<Error> error) {
          QImage image;
          if (!error && (response.statusCode < 200 || response.statusCode > 299)) {
            error = Error{kImageLoaderErrorDomain, kImageErrorBadStatus,
                          "图片下载失败(" + std::to_string(response.statusCode) + ")", {}};
          }
          if (!error) {
            image = decode(response.body);
            if (image.isNull()) {
              error = Error{kImageLoaderErrorDomain, kImageErrorUndecodable, "图片数据无法识别", {}};
            } else {
              std::error_code ec;
              std::filesystem::create_directories(folder, ec);
              // A cache file is not flushed: one a crash damaged is dropped and fetched again.
              if (auto failed = writeFileAtomically(path, response.body, 0600, Durability::kCache)) {
                QKL_LOG_WARNING("image cache write failed: {}", failed->reason);
              } else {
                noteWritten(*diskBytes, folder, response.body.size(), capacity);
              }
            }
          }
          postToMain([weak, url, generation, image = std::move(image), error = std::move(error)]() mutable {
            if (auto self = weak.lock()) self->finish(url, generation, std::move(image), std::move(error), true);
          });
        });
  }
}

void ImageLoader::finish(const std::string& url, uint64_t generation, QImage image, std::optional<Error> error,
                         bool downloaded) {
  if (downloaded) --running_;
  auto found = pending_.find(url);
  if (found == pending_.end() || found->second.generation != generation) {
    // Nobody waits any more; a picture that arrived anyway is kept.
    if (!image.isNull()) remember(url, image);
    pump();
    return;
  }
  Pending pending = std::move(found->second);
  pending_.erase(found);
  if (!image.isNull()) remember(url, image);
  if (error && error->code != kURLErrorCancelled) {
    QKL_LOG_WARNING("url:{} - error:{}", url, error->reason);
  }
  // Side effects (cache, slot) are done before any caller hears of the result.
  for (auto& [id, completion] : pending.waiters) {
    if (completion) completion(image, error);
  }
  pump();
}

}  // namespace qkl
