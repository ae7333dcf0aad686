/*
 * Refuses every open with the no-device error, filling `error` only when the caller passes one.
 */
#include "platform/NullAudioOutput.h"

namespace qkl {

std::unique_ptr<AudioPlayback> NullAudioOutput::openFile(const std::filesystem::path& path, Error* error) {
  if (error) *error = Error{kAudioOutputErrorDomain, kAudioOutputErrorNoDevice, "no audio output device", {}};
  return nullptr;
}

}  // namespace qkl
