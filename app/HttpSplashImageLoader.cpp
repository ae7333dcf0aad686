/*
 * Fetches a splash picture and passes its bytes on, or nullopt for any failure, so the caller sees
 * one kind of failure whatever the cause. The HTTP client is made on the first accepted address
 * and reused for later downloads.
 */
#include "app/HttpSplashImageLoader.h"

#include "foundation/Log.h"
#include "foundation/MainQueue.h"

namespace qkl {

HttpSplashImageLoader::HttpSplashImageLoader(std::function<std::shared_ptr<HttpClient>()> makeClient)
    : makeClient_(std::move(makeClient)) {}

void HttpSplashImageLoader::download(const std::string& url,
                                     std::function<void(std::optional<std::string> bytes)> done) {
  // The schemes are compared in lower case only, and a refused address does not create the client.
  if (!url.starts_with("http://") && !url.starts_with("https://")) {
    QKL_LOG_WARNING("splash picture address is not a web address; not loaded");
    done(std::nullopt);
    return;
  }
  if (!client_) client_ = makeClient_();
  std::shared_ptr<MainQueue> main = MainQueue::current();
  client_->get(url, {}, std::chrono::seconds(60), *main,
               [done = std::move(done)](HttpResponse response, std::optional<Error> error) {
                 // A body of exactly 8388608 bytes still passes; one byte more is a failure.
                 if (error || response.statusCode != 200 || response.body.size() > kMaxBytes) {
                   done(std::nullopt);
                   return;
                 }
                 done(std::string(response.body.begin(), response.body.end()));
               });
}

}  // namespace qkl
