#ifndef QKL_MEDIA_AUDIOPLAYER_H_
#define QKL_MEDIA_AUDIOPLAYER_H_

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/Property.h"
#include "media/AudioManager.h"
#include "media/AudioManagerDelegate.h"

namespace qkl {

// Posted (no user information) when a voice that was playing stops, before its player's state
// goes to 0.
inline constexpr const char* kPlayerDidStoppedNotification = "PlayerDidStopped";

// One voice shown on screen (a table row, a mark on a picture): it holds the voice's URL and
// validator, downloads the file once, converts AMR, plays it through the shared manager and
// publishes its state for the screen.
//
// A player made anew for the voice that plays or is being fetched (a row built again) shows that
// state at once and takes over the manager's reports.
// Thread rule: main thread only. REQUIRES: owned by a std::shared_ptr (the manager holds its
// delegate weakly).
class AudioPlayer final : public AudioManagerDelegate, public std::enable_shared_from_this<AudioPlayer> {
 public:
  enum PlayState : int64_t { kStopped = 0, kDownloading = 1, kDownloadFailed = 2, kPlaying = 3 };

  explicit AudioPlayer(std::shared_ptr<AudioManager> manager);

  // The voice: a "file://" URL or an http(s) URL; none before one is set.
  const std::optional<std::string>& url() const { return url_; }
  // setUrl(url, url): the URL is its own validator.
  void setUrl(const std::string& url);
  // Binds the player to a voice and takes up the manager's playback or download of the same item
  // (state 3 or 1), else state 0.
  void setUrl(const std::string& url, const std::string& validator);
  const std::optional<std::string>& validator() const { return validator_; }

  // 0 stopped, 1 downloading, 2 download failed, 3 playing. Every assignment is published, also
  // one that does not change the value.
  const Property<int64_t>& playState() const { return playState_; }

  // Plays the voice, fetching it first when it is remote and not downloaded yet. A player of
  // another voice that was waiting for its download goes to state 0.
  void play();
  // Plays the local file at `path`, converting it first when its extension is exactly "amr".
  // A conversion that fails leaves the state at 0.
  void play(const std::filesystem::path& path);
  // State 0, and the manager stops whatever plays.
  void stop();

  // Fetches `url` unless a download of it runs already; state 1 either way. An empty URL does
  // nothing.
  void startDownload(const std::string& url);
  bool isDownloading(std::string_view url) const;

  void didAudioPlayStarted(AudioManager& manager) override {}
  void didAudioPlayStoped(AudioManager& manager, bool successfully) override;
  void didAudioPlay(AudioManager& manager, const Error& err) override;

 private:
  void setPlayState(int64_t state) { playState_.setValue(state); }

  const std::shared_ptr<AudioManager> manager_;
  std::optional<std::string> url_;
  std::optional<std::string> validator_;
  Property<int64_t> playState_{kStopped};
};

}  // namespace qkl

#endif  // QKL_MEDIA_AUDIOPLAYER_H_
