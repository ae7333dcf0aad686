/*
 * Fetches voices over HTTP into one folder and keeps a list of the fetches under way. The URL
 * alone decides a file's place, so a caller can look there before asking for a download. Each
 * download enters the list under its own serial, and its completion removes that entry, checks the
 * outcome and passes it to the caller. The list sits in a shared state that completions hold
 * weakly, so one that comes after the session is gone does nothing.
 */
#include "media/AudioDownloadSession.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "platform/Crypto.h"

namespace qkl {
namespace {

// The extension of the last component of the URL's path; empty when it has none.
std::string pathExtensionOfUrl(std::string_view url) {
  // The query goes first, since it may hold slashes and dots of its own: /v/a.amr?t=1.5 gives amr.
  url = url.substr(0, url.find_first_of("?#"));
  if (const size_t scheme = url.find("://"); scheme != std::string_view::npos) {
    url.remove_prefix(scheme + 3);
    const size_t path = url.find('/');
    // A URL that is only a host has no path, so the dot in the host name is not taken for an
    // extension.
    url = path == std::string_view::npos ? std::string_view() : url.substr(path);
  }
  const std::string_view name = url.substr(url.rfind('/') + 1);
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return {};
  return std::string(name.substr(dot + 1));
}

}  // namespace

AudioDownloadSession::AudioDownloadSession(std::shared_ptr<HttpClient> http, std::shared_ptr<MainQueue> mainQueue,
                                           std::filesystem::path documentsFolder)
    : http_(std::move(http)), mainQueue_(std::move(mainQueue)), documentsFolder_(std::move(documentsFolder)) {}

AudioDownloadSession::~AudioDownloadSession() {
  // The list is taken out first, so the loop runs over its own vector whatever a cancel may do to
  // the shared state.
  std::vector<Running> running = std::move(state_->running);
  state_->running.clear();
  for (const Running& download : running) download.task->cancel();
}

std::filesystem::path AudioDownloadSession::downloadDir() const {
  std::filesystem::path dir = documentsFolder_ / "AudioDownload";
  std::error_code ignored;
  std::filesystem::create_directory(dir, ignored);
  return dir;
}

std::filesystem::path AudioDownloadSession::downloadFile(std::string_view url) const {
  std::string name = md5Hex(url);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (std::string extension = pathExtensionOfUrl(url); !extension.empty()) name += "." + extension;
  return downloadDir() / name;
}

bool AudioDownloadSession::cleanCache() const {
  std::error_code ec;
  // remove_all counts the folder itself, so an empty folder gives 1; a missing one gives 0 and
  // thus false.
  const auto removed = std::filesystem::remove_all(documentsFolder_ / "AudioDownload", ec);
  return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

void AudioDownloadSession::downloadTaskWithUrl(const std::string& url, Completion completion) {
  const std::filesystem::path destination = downloadFile(url);
  // The serial, not the URL, identifies the entry, because the same URL may be in the list twice.
  const uint64_t serial = state_->nextSerial++;
  HttpRequest request;
  request.method = HttpMethod::kGet;
  request.url = url;
  std::weak_ptr<State> weakState = state_;
  // Registered before the exchange starts: its completion is never inline, so it always finds
  // the entry to remove.
  state_->running.push_back(Running{serial, url, nullptr});
  std::shared_ptr<HttpTask> task = http_->download(
      std::move(request), destination.string(), *mainQueue_,
      [weakState, serial, destination, completion = std::move(completion)](HttpResponse response,
                                                                          std::optional<Error> error) {
        std::shared_ptr<State> state = weakState.lock();
        if (!state) return;
        auto& running = state->running;
        // The entry goes before the completion runs, so isDownloading() no longer counts this
        // download when the caller asks from there.
        running.erase(std::remove_if(running.begin(), running.end(),
                                     [serial](const Running& r) { return r.serial == serial; }),
                      running.end());
        if (!error && (response.statusCode < 200 || response.statusCode > 299)) {
          error = Error{kURLErrorDomain, kURLErrorBadServerResponse,
                        "HTTP status " + std::to_string(response.statusCode), {}};
        }
        std::error_code ec;
        if (!error && !std::filesystem::is_regular_file(destination, ec)) {
          error = Error{kURLErrorDomain, kURLErrorUnknown, "downloaded voice file missing", {}};
        }
        if (completion) completion(std::move(error), destination);
      });
  // The task exists only once download() has returned, so it is put into the entry now for the
  // destructor to cancel.
  for (Running& r : state_->running) {
    if (r.serial == serial) r.task = std::move(task);
  }
}

bool AudioDownloadSession::isDownloading(std::string_view url) const {
  return std::any_of(state_->running.begin(), state_->running.end(),
                     [url](const Running& r) { return r.url == url; });
}

std::vector<std::string> AudioDownloadSession::downloadTasks() const {
  std::vector<std::string> urls;
  for (const Running& r : state_->running) urls.push_back(r.url);
  return urls;
}

}  // namespace qkl
