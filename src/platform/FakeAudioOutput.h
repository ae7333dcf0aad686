#ifndef QKL_PLATFORM_FAKEAUDIOOUTPUT_H_
#define QKL_PLATFORM_FAKEAUDIOOUTPUT_H_

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AudioOutput.h"

namespace qkl {

// A scriptable AudioOutput for tests: it records what is opened and played, can be told to fail,
// and lets the test play a file to its end or interrupt it, as the device would.
// A file opens when it exists, unless an open error is scripted.
// Thread rule: main thread only, like the real output.
class FakeAudioOutput final : public AudioOutput {
 public:
  FakeAudioOutput();
  ~FakeAudioOutput() override;

  // The next openFile() fails with `error`; none clears it.
  void failNextOpen(std::optional<Error> error);
  // The next play() fails with `error`.
  void failNextPlay(Error error);

  // Every path opened, successfully or not, in order.
  std::vector<std::filesystem::path> openedPaths() const;
  // The file now playing, or none.
  std::optional<std::filesystem::path> playingPath() const;
  // Volume of the playing file (0 when none plays).
  float playingVolume() const;
  // Every setSessionActive() argument, in order.
  std::vector<bool> sessionChanges() const;

  // Events of the playing file, delivered to its delegate as the device would. Each returns false
  // (and does nothing) when no file plays.
  bool finishPlaying(bool successfully);
  bool failDecoding(Error error);
  bool beginInterruption();
  bool endInterruption();

  std::unique_ptr<AudioPlayback> openFile(const std::filesystem::path& path, Error* error = nullptr) override;
  void setSessionActive(bool active) override;

 private:
  class Playback;
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_FAKEAUDIOOUTPUT_H_
