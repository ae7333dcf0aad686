// The media player's module: voice playback through Qt Multimedia, behind LazyAudioOutput.

#include "app/LazyAudioOutput.h"
#include "ui/QtAudioOutput.h"

extern "C" __attribute__((visibility("default"))) qkl::AudioOutput* qkl_audio_output_module() {
  static_assert(std::is_same_v<decltype(&qkl_audio_output_module), qkl::LazyAudioOutput::Entry>);
  return new qkl::QtAudioOutput();
}
