#ifndef QKL_BENCH_BENCHPHOTOS_H_
#define QKL_BENCH_BENCHPHOTOS_H_

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <unistd.h>

#include "platform/FakeHttpClient.h"
#include "ui/ImageLoader.h"

namespace qkl::bench {

// One small JPEG (240 x 240, one colour).
inline QByteArray photoBytes() {
  QImage image(240, 240, QImage::Format_RGB32);
  image.fill(QColor(0x33, 0x7F, 0xA6));
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG");
  return bytes;
}

// The shared image loader over an HTTP client that answers each of `replies` requests with
// photoBytes(), caching on disk in a folder of the process's own that goes at the end.
class BenchPhotos {
 public:
  BenchPhotos(const std::string& name, int replies)
      : folder_(std::filesystem::temp_directory_path() / (name + "_" + std::to_string(getpid()))) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
    const QByteArray bytes = photoBytes();
    const HttpBytes body(bytes.begin(), bytes.end());
    for (int i = 0; i < replies; ++i) http_->enqueue(FakeHttpClient::reply(200, body));
    loader_ = std::make_shared<ImageLoader>(http_, folder_, options_);
    ImageLoader::setShared(loader_);
  }
  ~BenchPhotos() {
    ImageLoader::setShared(nullptr);
    // The disk cache may still be writing a picture: what it leaves is not an error at exit.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  BenchPhotos(const BenchPhotos&) = delete;
  BenchPhotos& operator=(const BenchPhotos&) = delete;

  // The memory cache when full, in bytes: its pictures as decoded.
  double memoryCacheBytes() const { return static_cast<double>(options_.memoryCapacity) * 240 * 240 * 4; }

 private:
  std::shared_ptr<FakeHttpClient> http_ = std::make_shared<FakeHttpClient>();
  ImageLoader::Options options_;
  std::filesystem::path folder_;
  std::shared_ptr<ImageLoader> loader_;
};

}  // namespace qkl::bench

#endif  // QKL_BENCH_BENCHPHOTOS_H_
