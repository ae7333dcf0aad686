/*
 * Stands in for the real audio output until a file is opened, then loads the module, keeps the
 * output it makes and forwards to it. The session flag is remembered meanwhile and handed over on
 * loading.
 */
#include "app/LazyAudioOutput.h"

#include "app/ProgramModule.h"

namespace qkl {

LazyAudioOutput::LazyAudioOutput(std::shared_ptr<ProgramModule> module) : module_(std::move(module)) {}

// Members are destroyed in reverse order, so output_ goes while module_, which made it, is still
// held.
LazyAudioOutput::~LazyAudioOutput() = default;

// `reason` must not be null. A failure leaves output_ empty, so the next file tries again.
AudioOutput* LazyAudioOutput::output(std::string* reason) {
  if (output_) return output_.get();
  if (!module_) module_ = std::make_shared<ProgramModule>(ProgramModule::locate("qkl_audio_module.so"), kEntry);
  auto entry = reinterpret_cast<Entry>(module_->entry(reason));
  if (!entry) return nullptr;
  output_.reset(entry());
  if (!output_) {
    *reason = "the module " + module_->path().string() + " made no audio output";
    return nullptr;
  }
  if (sessionActive_) output_->setSessionActive(true);
  return output_.get();
}

std::unique_ptr<AudioPlayback> LazyAudioOutput::openFile(const std::filesystem::path& path, Error* error) {
  std::string reason;
  AudioOutput* loaded = output(&reason);
  if (!loaded) {
    if (error) *error = Error{kAudioOutputErrorDomain, kAudioOutputErrorNoDevice, "no media player: " + reason, {}};
    return nullptr;
  }
  return loaded->openFile(path, error);
}

void LazyAudioOutput::setSessionActive(bool active) {
  sessionActive_ = active;
  // Changing the session alone does not load the module.
  if (output_) output_->setSessionActive(active);
}

}  // namespace qkl
