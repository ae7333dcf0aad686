#ifndef QKL_APP_HTTPSPLASHIMAGELOADER_H_
#define QKL_APP_HTTPSPLASHIMAGELOADER_H_

#include <memory>

#include "platform/HttpClient.h"
#include "shell/SplashScreenManager.h"

namespace qkl {

// Downloads splash pictures over HTTP(S), at most 8 MiB each; anything but a 200 reply is a
// failure.
// Main thread only; completions run on the main queue.
class HttpSplashImageLoader : public SplashImageLoader {
 public:
  static constexpr size_t kMaxBytes = 8 * 1024 * 1024;
  // `makeClient` runs at the first download: a client that never downloads starts no HTTP thread.
  explicit HttpSplashImageLoader(std::function<std::shared_ptr<HttpClient>()> makeClient);
  void download(const std::string& url, std::function<void(std::optional<std::string> bytes)> done) override;

 private:
  std::function<std::shared_ptr<HttpClient>()> makeClient_;
  std::shared_ptr<HttpClient> client_;
};

}  // namespace qkl

#endif  // QKL_APP_HTTPSPLASHIMAGELOADER_H_
