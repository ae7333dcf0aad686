#ifndef QKL_PLATFORM_NULLAUDIOOUTPUT_H_
#define QKL_PLATFORM_NULLAUDIOOUTPUT_H_

#include "platform/AudioOutput.h"

namespace qkl {

// The audio output of a machine without a sound device: every file fails to open at once with
// kAudioOutputErrorNoDevice, so playback reports an error rather than waiting for a device.
class NullAudioOutput final : public AudioOutput {
 public:
  std::unique_ptr<AudioPlayback> openFile(const std::filesystem::path& path, Error* error = nullptr) override;
  void setSessionActive(bool active) override {}
};

}  // namespace qkl

#endif  // QKL_PLATFORM_NULLAUDIOOUTPUT_H_
