/*
 * Plays one local file at a time and tells a weakly held delegate how it goes. play() ends the
 * previous voice first, and stopPlay() is where a finish, a decode error, an interruption and the
 * resign-active notification all end up. isPlaying_ is set only after the output has started, and
 * it decides whether a stop is reported, so a start is followed by at most one stop report.
 */
#include "media/AudioManager.h"

#include <mutex>
#include <system_error>
#include <utility>

#include "foundation/Log.h"

namespace qkl {
namespace {

std::mutex sharedMutex;
std::shared_ptr<AudioManager>& sharedManager() {
  static std::shared_ptr<AudioManager> manager;
  return manager;
}

}  // namespace

AudioManager::AudioManager(std::shared_ptr<AudioOutput> output, std::shared_ptr<AudioDownloadSession> downloads,
                           AudioAmrUtil converter, NotificationCenter& notificationCenter)
    : output_(std::move(output)),
      downloads_(std::move(downloads)),
      converter_(std::move(converter)),
      notificationCenter_(notificationCenter) {
  resignActiveObserver_ = notificationCenter_.addObserver(kApplicationWillResignActiveNotification,
                                                          [this](const Notification&) { stopAll(); });
}

AudioManager::~AudioManager() {
  // The observer and the playback both hold a raw pointer to this manager, so both are cut off
  // before the members go. The delegate hears nothing of this stop.
  resignActiveObserver_.dispose();
  if (audioPlayer_) {
    audioPlayer_->setDelegate(nullptr);
    audioPlayer_->stop();
  }
}

std::shared_ptr<AudioManager> AudioManager::shared() {
  std::lock_guard lock(sharedMutex);
  return sharedManager();
}

void AudioManager::setShared(std::shared_ptr<AudioManager> manager) {
  std::lock_guard lock(sharedMutex);
  sharedManager() = std::move(manager);
}

void AudioManager::play(const std::filesystem::path& path, const std::string& validator) {
  // Done before the file is checked, so the old voice stops even when the new one cannot play.
  stopPlay();
  std::error_code ec;
  if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
    reportError(Error{kAudioErrorDomain, kAudioErrorFile, "no voice file to play", {}});
    return;
  }
  Error error;
  audioPlayer_ = output_->openFile(path, &error);
  if (!audioPlayer_) {
    reportError(error);
    stopPlay();
    return;
  }
  output_->setSessionActive(true);
  audioPlayer_->setDelegate(this);
  audioPlayer_->setVolume(1.0f);
  // isPlaying_ is still false here, so a failed start yields didAudioPlay() alone, with no stop
  // report.
  if (std::optional<Error> failed = audioPlayer_->play()) {
    audioPlayer_->setDelegate(nullptr);
    audioPlayer_.reset();
    reportError(*failed);
    return;
  }
  validator_ = validator;
  isPlaying_ = true;
  if (std::shared_ptr<AudioManagerDelegate> listener = delegate_.lock()) listener->didAudioPlayStarted(*this);
}

void AudioManager::stopPlay(bool successfully) {
  // The playback is moved out and the flag cleared before the delegate is told, so a delegate that
  // calls stopPlay() again finds nothing to stop and gets no second report.
  if (std::unique_ptr<AudioPlayback> playback = std::move(audioPlayer_)) {
    playback->setDelegate(nullptr);
    playback->stop();
  }
  if (!isPlaying_) return;
  isPlaying_ = false;
  if (std::shared_ptr<AudioManagerDelegate> listener = delegate_.lock()) {
    listener->didAudioPlayStoped(*this, successfully);
  }
}

void AudioManager::stopAll() {
  if (isPlaying_) stopPlay();
}

void AudioManager::reportError(const Error& error) {
  if (std::shared_ptr<AudioManagerDelegate> listener = delegate_.lock()) listener->didAudioPlay(*this, error);
}

void AudioManager::audioPlaybackDidFinish(bool successfully) { stopPlay(successfully); }

void AudioManager::audioPlaybackDecodeErrorDidOccur(const Error& error) {
  QKL_LOG_ERROR("voice playback failed: {} {}", error.domain, error.code);
  stopPlay();
}

void AudioManager::audioPlaybackBeginInterruption() {
  output_->setSessionActive(false);
  stopPlay();
}

void AudioManager::audioPlaybackEndInterruption() { output_->setSessionActive(false); }

}  // namespace qkl
