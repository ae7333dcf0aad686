/*
 * Turns a voice's URL into a playing file: a file URL is played directly, a remote one from its
 * downloaded file or after a download, and AMR is converted first. These ways meet in play(path),
 * which hands the file to the manager. The manager reports to a single delegate, so play() and
 * setUrl() make this player the delegate when it starts or takes up a voice. The manager's
 * validator tells a finished download whether its voice is still wanted.
 */
#include "media/AudioPlayer.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <utility>

#include "foundation/Log.h"

namespace qkl {
namespace {

constexpr std::string_view kFileScheme = "file://";

bool isFileUrl(std::string_view url) {
  if (url.size() < kFileScheme.size()) return false;
  for (size_t i = 0; i < kFileScheme.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(url[i])) != kFileScheme[i]) return false;
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The path of a "file://" URL, with its percent escapes undone ("file://localhost/a" included).
std::filesystem::path pathOfFileUrl(std::string_view url) {
  std::string_view rest = url.substr(kFileScheme.size());
  // A host before the first slash is dropped. With no slash at all, find() gives npos, min()
  // limits it to the length and the path is empty.
  if (!rest.empty() && rest.front() != '/') rest.remove_prefix(std::min(rest.find('/'), rest.size()));
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    // %20 gives 2 * 16 + 0 = 32, a space. A percent sign without two hex digits after it is kept
    // as it stands.
    if (rest[i] == '%' && i + 2 < rest.size() && hexValue(rest[i + 1]) >= 0 && hexValue(rest[i + 2]) >= 0) {
      path.push_back(static_cast<char>(hexValue(rest[i + 1]) * 16 + hexValue(rest[i + 2])));
      i += 2;
    } else {
      path.push_back(rest[i]);
    }
  }
  return path;
}

}  // namespace

AudioPlayer::AudioPlayer(std::shared_ptr<AudioManager> manager) : manager_(std::move(manager)) {}

void AudioPlayer::setUrl(const std::string& url) { setUrl(url, url); }

void AudioPlayer::setUrl(const std::string& url, const std::string& validator) {
  url_ = url;
  validator_ = validator;
  if (manager_->isCurrentItem(validator_) && manager_->isPlaying()) {
    manager_->setDelegate(weak_from_this());
    setPlayState(kPlaying);
  } else if (manager_->isCurrentItem(validator_) && isDownloading(url)) {
    manager_->setDelegate(weak_from_this());
    setPlayState(kDownloading);
  } else {
    setPlayState(kStopped);
  }
}

void AudioPlayer::play() {
  // Stopped before the delegate changes, so the stop report goes to the player whose voice was
  // sounding.
  stop();
  if (!url_ || url_->empty()) return;
  std::shared_ptr<AudioManagerDelegate> current = manager_->delegate();
  // A waiting player gets no stop report from the manager, since its voice has not started, so its
  // state is reset here.
  if (auto* other = dynamic_cast<AudioPlayer*>(current.get()); other && other != this) {
    if (other->playState().value() == kDownloading) other->setPlayState(kStopped);
  }
  manager_->setDelegate(weak_from_this());
  if (isFileUrl(*url_)) {
    play(pathOfFileUrl(*url_));
    return;
  }
  const std::filesystem::path file = manager_->downloads().downloadFile(*url_);
  std::error_code ec;
  if (std::filesystem::is_regular_file(file, ec)) {
    play(file);
    return;
  }
  // Marks this voice as the awaited one; when the download ends, a player whose validator no
  // longer matches goes to state 0 instead of playing.
  manager_->setValidator(validator_);
  startDownload(*url_);
}

void AudioPlayer::play(const std::filesystem::path& path) {
  stop();
  if (path.empty()) return;
  std::filesystem::path file = path;
  if (path.extension() == ".amr") {
    std::optional<std::filesystem::path> wave = manager_->converter().convertedWaveFromAmr(path);
    if (!wave) {
      Error error;
      wave = manager_->converter().decodeAmrToWave(path, &error);
      if (!wave) {
        QKL_LOG_ERROR("voice conversion failed: {} {} {}", error.domain, error.code, error.reason);
        return;
      }
    }
    file = *wave;
  }
  // Set before the manager is asked, because it may report a failure inside the call, and that
  // report must be the last to set the state.
  setPlayState(kPlaying);
  manager_->play(file, validator_.value_or(std::string()));
}

void AudioPlayer::stop() {
  setPlayState(kStopped);
  manager_->stopPlay();
}

void AudioPlayer::startDownload(const std::string& url) {
  if (url.empty()) return;
  if (!isDownloading(url)) {
    std::weak_ptr<AudioPlayer> weakSelf = weak_from_this();
    manager_->downloads().downloadTaskWithUrl(
        url, [weakSelf](std::optional<Error> error, std::filesystem::path file) {
          std::shared_ptr<AudioPlayer> self = weakSelf.lock();
          if (!self) return;
          if (error) {
            QKL_LOG_WARNING("voice download failed: {} {}", error->domain, error->code);
            self->setPlayState(kDownloadFailed);
          } else if (self->manager_->isCurrentItem(self->validator_)) {
            self->play(file);
          } else {
            self->setPlayState(kStopped);
          }
        });
  }
  setPlayState(kDownloading);
}

bool AudioPlayer::isDownloading(std::string_view url) const { return manager_->downloads().isDownloading(url); }

void AudioPlayer::didAudioPlayStoped(AudioManager& manager, bool successfully) {
  manager_->notificationCenter().post(kPlayerDidStoppedNotification);
  setPlayState(kStopped);
}

void AudioPlayer::didAudioPlay(AudioManager& manager, const Error& err) {
  setPlayState(kStopped);
  QKL_LOG_ERROR("voice cannot be played: {}", err.domain);
}

}  // namespace qkl
