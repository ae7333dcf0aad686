#ifndef QKL_MEDIA_AUDIODOWNLOADSESSION_H_
#define QKL_MEDIA_AUDIODOWNLOADSESSION_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Error.h"
#include "foundation/MainQueue.h"
#include "platform/HttpClient.h"

namespace qkl {

// The voice downloads of the process: fetches remote voice files once into the download folder
// "AudioDownload" of the documents folder and knows which are under way, so a voice is never
// fetched twice at the same time.
//
// A file is named by the URL that was asked for (not by where a redirect led), so a voice is
// found again on the next play. It replaces the destination only once wholly received with a
// 2xx answer, and stays until the folder is removed.
// Thread rule: main thread only; completions run on the main queue.
class AudioDownloadSession {
 public:
  // Runs on the main queue: none and the file's path on success, else the error (transport
  // errors of kURLErrorDomain; a non-2xx answer is kURLErrorBadServerResponse).
  using Completion = std::function<void(std::optional<Error> error, std::filesystem::path file)>;

  // REQUIRES: `mainQueue` runs the client's main thread.
  AudioDownloadSession(std::shared_ptr<HttpClient> http, std::shared_ptr<MainQueue> mainQueue,
                       std::filesystem::path documentsFolder);
  // Cancels the downloads still running; their completions are not called.
  ~AudioDownloadSession();

  AudioDownloadSession(const AudioDownloadSession&) = delete;
  AudioDownloadSession& operator=(const AudioDownloadSession&) = delete;

  // The download folder; each call creates it when missing (not its parents) and ignores a
  // failure to do so.
  std::filesystem::path downloadDir() const;

  // The file of the voice at `url`: the lower-case hexadecimal MD5 of the URL text, with "." and
  // the extension of the URL's path when it has one (query and fragment are not part of it).
  std::filesystem::path downloadFile(std::string_view url) const;

  // Removes the download folder with everything in it. True when it existed and is gone.
  bool cleanCache() const;

  // Starts fetching `url` into downloadFile(url), also when a download of it runs already.
  void downloadTaskWithUrl(const std::string& url, Completion completion);

  // True while a download of exactly `url` runs.
  bool isDownloading(std::string_view url) const;

  // The URLs being fetched, oldest first.
  std::vector<std::string> downloadTasks() const;

 private:
  struct Running {
    uint64_t serial = 0;
    std::string url;
    std::shared_ptr<HttpTask> task;
  };
  struct State {
    std::vector<Running> running;
    uint64_t nextSerial = 1;
  };

  const std::shared_ptr<HttpClient> http_;
  const std::shared_ptr<MainQueue> mainQueue_;
  const std::filesystem::path documentsFolder_;
  const std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace qkl

#endif  // QKL_MEDIA_AUDIODOWNLOADSESSION_H_
