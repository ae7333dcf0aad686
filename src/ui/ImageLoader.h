#ifndef QKL_UI_IMAGELOADER_H_
#define QKL_UI_IMAGELOADER_H_

#include <QImage>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "foundation/Error.h"
#include "foundation/SerialQueue.h"
#include "platform/HttpClient.h"

class QObject;

namespace qkl {

inline constexpr const char* kImageLoaderErrorDomain = "QKLImageLoaderErrorDomain";
// The reply was not a 2xx status.
inline constexpr int64_t kImageErrorBadStatus = 1;
// The reply's bytes are not a picture Qt can decode.
inline constexpr int64_t kImageErrorUndecodable = 2;

class ImageLoader;

// One caller's wait for a picture. Destroying or cancelling it drops the caller's completion; the
// download itself stops when no caller waits for it any more.
// Main thread only.
class ImageLoad {
 public:
  ~ImageLoad() { cancel(); }
  void cancel();

 private:
  friend class ImageLoader;
  std::weak_ptr<ImageLoader> loader_;
  std::string url_;
  uint64_t waiter_ = 0;
};

// Loads pictures by URL through the platform HTTP client, with a memory cache (a number of
// pictures, counting those on their way) and a disk cache (a folder of files named by a digest of the URL, trimmed oldest first
// to three quarters of a byte budget whenever it passes the budget). Concurrent loads of one URL
// share one download; at most `maxConcurrent` downloads run at a time, the others wait in order.
// A failed URL is tried again on the next load.
// Disk reads, decoding and writes run on a background queue; completions on the main thread.
// Main thread only (construct with std::make_shared).
class ImageLoader : public std::enable_shared_from_this<ImageLoader> {
 public:
  struct Options {
    size_t memoryCapacity = 120;                   // pictures
    uint64_t diskCapacity = 30ull * 1024 * 1024;   // bytes
    int maxConcurrent = 3;
    std::chrono::milliseconds timeout{60000};
  };
  // Runs once with the picture, or with a null picture and the error. A cancelled load runs
  // nothing.
  using Completion = std::function<void(const QImage& image, const std::optional<Error>& error)>;

  ImageLoader(std::shared_ptr<HttpClient> http, std::filesystem::path diskFolder, Options options);
  ImageLoader(std::shared_ptr<HttpClient> http, std::filesystem::path diskFolder)
      : ImageLoader(std::move(http), std::move(diskFolder), Options()) {}
  ~ImageLoader();

  ImageLoader(const ImageLoader&) = delete;
  ImageLoader& operator=(const ImageLoader&) = delete;

  // Starts loading `url`. A picture in memory completes at once, before load() returns. An
  // empty URL completes at once with an error of kURLErrorDomain.
  std::unique_ptr<ImageLoad> load(const std::string& url, Completion completion);

  // The picture of `url` when it is in memory.
  QImage cachedImage(const std::string& url) const;
  // The file a picture of `url` is kept in on disk (whether or not it exists).
  std::filesystem::path diskPath(const std::string& url) const;
  // Forgets the pictures in memory (the disk keeps them).
  void clearMemory();
  // Removes every picture kept on disk, after the disk work already queued; `done` runs on the
  // main thread with the first error, or none once the folder is empty. The memory keeps its
  // pictures. Nothing runs when the loader is gone first.
  void clearDisk(std::function<void(const std::optional<Error>& error)> done);

  // Downloads running now (for tests).
  int runningDownloads() const { return running_; }

  // The loader image views use by default, installed by the application; nullptr before.
  static std::shared_ptr<ImageLoader> shared();
  static void setShared(std::shared_ptr<ImageLoader> loader);

 private:
  friend class ImageLoad;
  struct Pending {
    uint64_t generation = 0;
    std::map<uint64_t, Completion> waiters;
    std::shared_ptr<HttpTask> task;
  };

  void cancel(const std::string& url, uint64_t waiter);
  void lookOnDisk(const std::string& url, uint64_t generation);
  void enqueueDownload(const std::string& url, uint64_t generation);
  void pump();
  void finish(const std::string& url, uint64_t generation, QImage image, std::optional<Error> error,
              bool downloaded);
  void remember(const std::string& url, const QImage& image);
  // Drops the picture in memory used longest ago.
  void forgetOldest();
  void postToMain(std::function<void()> task);

  const std::shared_ptr<HttpClient> http_;
  const std::filesystem::path folder_;
  const Options options_;
  std::unique_ptr<QObject> context_;  // main-thread target of posted completions
  std::unique_ptr<SerialQueue> io_;
  // The bytes in the disk folder as counted on `io_` (only there), unknown until the first write.
  std::shared_ptr<std::optional<uint64_t>> diskBytes_ = std::make_shared<std::optional<uint64_t>>();

  std::map<std::string, Pending> pending_;
  std::deque<std::pair<std::string, uint64_t>> queue_;
  int running_ = 0;
  uint64_t nextId_ = 1;
  // The pictures in memory, most recently used first, and where each is in that list: the one to
  // forget is the last, found without a walk over all of them.
  using Remembered = std::list<std::pair<std::string, QImage>>;
  Remembered recent_;
  std::unordered_map<std::string, Remembered::iterator> memory_;
};

}  // namespace qkl

#endif  // QKL_UI_IMAGELOADER_H_
