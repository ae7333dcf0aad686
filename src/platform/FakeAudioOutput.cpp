/*
 * Imitates an audio device in memory, so that a test can script failures and device events and
 * look at what was played. The output and every playback it opens share one State, whose `playing`
 * pointer names the playback that last started. Tests fire events through the output, which passes
 * them to that playback's delegate. Scripted errors are used up by the next call they apply to.
 */
#include "platform/FakeAudioOutput.h"

#include <system_error>
#include <utility>

namespace qkl {

struct FakeAudioOutput::State {
  std::optional<Error> openError;
  std::optional<Error> playError;
  std::vector<std::filesystem::path> opened;
  std::vector<bool> sessionChanges;
  // Not owned. A playback clears it in stop(), which its destructor also calls, so it does not
  // outlive the object.
  Playback* playing = nullptr;
};

class FakeAudioOutput::Playback final : public AudioPlayback {
 public:
  Playback(std::shared_ptr<State> state, std::filesystem::path path)
      : state_(std::move(state)), path_(std::move(path)) {}
  ~Playback() override { stop(); }

  void setDelegate(AudioPlaybackDelegate* delegate) override { delegate_ = delegate; }
  void setVolume(float volume) override { volume_ = volume; }

  std::optional<Error> play() override {
    if (state_->playError) {
      // Moving out of an optional leaves it engaged, so the reset is what makes the error strike
      // just once.
      std::optional<Error> error = std::move(state_->playError);
      state_->playError.reset();
      return error;
    }
    // Starting a second playback takes the place of the first, whose delegate is not told.
    state_->playing = this;
    return std::nullopt;
  }

  void stop() override {
    // Stopping a playback that is not the current one must leave the current one alone.
    if (state_->playing == this) state_->playing = nullptr;
  }

  const std::filesystem::path& path() const { return path_; }
  float volume() const { return volume_; }
  AudioPlaybackDelegate* delegate() const { return delegate_; }

 private:
  // Shared ownership lets a playback be stopped or destroyed after the FakeAudioOutput itself has
  // gone.
  const std::shared_ptr<State> state_;
  const std::filesystem::path path_;
  AudioPlaybackDelegate* delegate_ = nullptr;
  float volume_ = 0.5f;
};

FakeAudioOutput::FakeAudioOutput() : state_(std::make_shared<State>()) {}
FakeAudioOutput::~FakeAudioOutput() = default;

void FakeAudioOutput::failNextOpen(std::optional<Error> error) { state_->openError = std::move(error); }
void FakeAudioOutput::failNextPlay(Error error) { state_->playError = std::move(error); }

std::vector<std::filesystem::path> FakeAudioOutput::openedPaths() const { return state_->opened; }

std::optional<std::filesystem::path> FakeAudioOutput::playingPath() const {
  if (!state_->playing) return std::nullopt;
  return state_->playing->path();
}

float FakeAudioOutput::playingVolume() const { return state_->playing ? state_->playing->volume() : 0.0f; }

std::vector<bool> FakeAudioOutput::sessionChanges() const { return state_->sessionChanges; }

bool FakeAudioOutput::finishPlaying(bool successfully) {
  Playback* playing = state_->playing;
  if (!playing) return false;
  // Cleared before the delegate runs, because the delegate may start another playback from the
  // callback; clearing afterwards would wipe that one out.
  state_->playing = nullptr;  // the device is done with the file
  if (AudioPlaybackDelegate* delegate = playing->delegate()) delegate->audioPlaybackDidFinish(successfully);
  return true;
}

bool FakeAudioOutput::failDecoding(Error error) {
  Playback* playing = state_->playing;
  if (!playing) return false;
  state_->playing = nullptr;
  if (AudioPlaybackDelegate* delegate = playing->delegate()) delegate->audioPlaybackDecodeErrorDidOccur(error);
  return true;
}

bool FakeAudioOutput::beginInterruption() {
  Playback* playing = state_->playing;
  if (!playing) return false;
  // `playing` stays set during an interruption, so endInterruption() still finds the same
  // playback.
  if (AudioPlaybackDelegate* delegate = playing->delegate()) delegate->audioPlaybackBeginInterruption();
  return true;
}

bool FakeAudioOutput::endInterruption() {
  Playback* playing = state_->playing;
  if (!playing) return false;
  if (AudioPlaybackDelegate* delegate = playing->delegate()) delegate->audioPlaybackEndInterruption();
  return true;
}

std::unique_ptr<AudioPlayback> FakeAudioOutput::openFile(const std::filesystem::path& path, Error* error) {
  // Recorded before any check, so failed attempts are listed too.
  state_->opened.push_back(path);
  // The scripted error comes before the file check, so it strikes even when the file exists, and
  // is used up even when the caller passes no `error`.
  if (state_->openError) {
    if (error) *error = *state_->openError;
    state_->openError.reset();
    return nullptr;
  }
  std::error_code ec;
  // The error_code overload keeps a failed lookup from throwing; it counts as no file, as does a
  // directory.
  if (!std::filesystem::is_regular_file(path, ec)) {
    if (error) *error = Error{kAudioOutputErrorDomain, kAudioOutputErrorCannotOpen, "no file to play", {}};
    return nullptr;
  }
  return std::make_unique<Playback>(state_, path);
}

void FakeAudioOutput::setSessionActive(bool active) { state_->sessionChanges.push_back(active); }

}  // namespace qkl
