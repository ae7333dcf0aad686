#ifndef QKL_MEDIA_AUDIOMANAGER_H_
#define QKL_MEDIA_AUDIOMANAGER_H_

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "foundation/NotificationCenter.h"
#include "media/AudioAmrUtil.h"
#include "media/AudioDownloadSession.h"
#include "media/AudioManagerDelegate.h"
#include "platform/AudioOutput.h"

namespace qkl {

// The one owner of voice playback, so that at most one voice sounds at a time. It remembers the
// validator of the item it last started or is waiting for (kept after a stop) and reports start,
// stop and failure to one delegate. Playback stops when the application resigns active and is
// never resumed by itself. It also holds what the voice players share: the downloads, the
// converter and the notification center.
// Thread rule: main thread only (the resign-active notification included).
class AudioManager final : private AudioPlaybackDelegate {
 public:
  // REQUIRES: `notificationCenter` outlives the manager.
  AudioManager(std::shared_ptr<AudioOutput> output, std::shared_ptr<AudioDownloadSession> downloads,
               AudioAmrUtil converter, NotificationCenter& notificationCenter);
  ~AudioManager() override;

  AudioManager(const AudioManager&) = delete;
  AudioManager& operator=(const AudioManager&) = delete;

  // The running client's manager, or nullptr before one is installed. The composition root
  // installs it once with setShared().
  static std::shared_ptr<AudioManager> shared();
  static void setShared(std::shared_ptr<AudioManager> manager);

  // Stops what plays, then plays the file at `path` and remembers `validator`. A file that is
  // missing or cannot be opened is reported with didAudioPlay() and leaves the validator as it
  // was.
  void play(const std::filesystem::path& path, const std::string& validator);

  // Stops the playback; when one had begun, tells the delegate with `successfully`.
  void stopPlay(bool successfully = false);
  // stopPlay() when something plays; else nothing.
  void stopAll();

  bool isPlaying() const { return isPlaying_; }
  // The loaded file's playback; nullptr when stopped.
  AudioPlayback* audioPlayer() const { return audioPlayer_.get(); }

  std::shared_ptr<AudioManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<AudioManagerDelegate> delegate) { delegate_ = std::move(delegate); }

  const std::optional<std::string>& validator() const { return validator_; }
  void setValidator(std::optional<std::string> validator) { validator_ = std::move(validator); }
  // True when `validator` names the item the manager last started or waits for.
  bool isCurrentItem(const std::optional<std::string>& validator) const {
    return validator && validator_ && *validator == *validator_;
  }

  AudioDownloadSession& downloads() { return *downloads_; }
  const AudioAmrUtil& converter() const { return converter_; }
  NotificationCenter& notificationCenter() { return notificationCenter_; }

 private:
  void audioPlaybackDidFinish(bool successfully) override;
  void audioPlaybackDecodeErrorDidOccur(const Error& error) override;
  void audioPlaybackBeginInterruption() override;
  void audioPlaybackEndInterruption() override;

  void reportError(const Error& error);

  const std::shared_ptr<AudioOutput> output_;
  const std::shared_ptr<AudioDownloadSession> downloads_;
  const AudioAmrUtil converter_;
  NotificationCenter& notificationCenter_;
  Disposable resignActiveObserver_;

  std::unique_ptr<AudioPlayback> audioPlayer_;
  bool isPlaying_ = false;
  std::weak_ptr<AudioManagerDelegate> delegate_;
  std::optional<std::string> validator_;
};

}  // namespace qkl

#endif  // QKL_MEDIA_AUDIOMANAGER_H_
