#ifndef QKL_APP_LAZYAUDIOOUTPUT_H_
#define QKL_APP_LAZYAUDIOOUTPUT_H_

#include <memory>
#include <string>

#include "platform/AudioOutput.h"

namespace qkl {

class ProgramModule;

// The program's audio output with the media player in a module of its own, loaded when the
// first voice opens: a start never loads the media libraries. When the module cannot be loaded,
// every file fails to open with kAudioOutputErrorNoDevice and the reason.
// Thread rule: main thread only; needs a running QCoreApplication.
class LazyAudioOutput final : public AudioOutput {
 public:
  // The module's one exported function (C linkage): a new output of the media player.
  using Entry = AudioOutput* (*)();
  static constexpr const char* kEntry = "qkl_audio_output_module";

  // `module`: none, "qkl_audio_module.so" (see ProgramModule::locate()).
  explicit LazyAudioOutput(std::shared_ptr<ProgramModule> module = nullptr);
  ~LazyAudioOutput() override;

  std::unique_ptr<AudioPlayback> openFile(const std::filesystem::path& path, Error* error = nullptr) override;
  void setSessionActive(bool active) override;

 private:
  AudioOutput* output(std::string* reason);

  std::shared_ptr<ProgramModule> module_;
  std::unique_ptr<AudioOutput> output_;
  bool sessionActive_ = false;
};

}  // namespace qkl

#endif  // QKL_APP_LAZYAUDIOOUTPUT_H_
