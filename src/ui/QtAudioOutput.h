#ifndef QKL_UI_QTAUDIOOUTPUT_H_
#define QKL_UI_QTAUDIOOUTPUT_H_

#include <chrono>
#include <filesystem>
#include <memory>

#include "platform/AudioOutput.h"

namespace qkl {

// Voice playback through Qt Multimedia. A file opens only when the machine has an audio output
// device; without one openFile() fails at once with kAudioOutputErrorNoDevice. A playback that
// does not start within `startTimeout`, or does not end within its length (ten minutes while the
// length is unknown) plus `startTimeout`, is ended with audioPlaybackDecodeErrorDidOccur
// (kAudioOutputErrorNoDevice), so a stalled device never leaves a voice "playing" for ever.
// Files the media player cannot decode end with kAudioOutputErrorCannotOpen.
// Thread rule: main thread only; needs a running QCoreApplication.
class QtAudioOutput final : public AudioOutput {
 public:
  explicit QtAudioOutput(std::chrono::milliseconds startTimeout = std::chrono::seconds(5));

  // Tests: open files even without a device, so that the media player's own failure and the
  // time-outs are seen on a machine without one.
  void setOpensWithoutDevice(bool opens) { opensWithoutDevice_ = opens; }

  std::unique_ptr<AudioPlayback> openFile(const std::filesystem::path& path, Error* error = nullptr) override;
  // Linux has no audio session to take: nothing to do.
  void setSessionActive(bool active) override {}

 private:
  const std::chrono::milliseconds startTimeout_;
  bool opensWithoutDevice_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_QTAUDIOOUTPUT_H_
