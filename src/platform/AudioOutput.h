#ifndef QKL_PLATFORM_AUDIOOUTPUT_H_
#define QKL_PLATFORM_AUDIOOUTPUT_H_

#include <filesystem>
#include <memory>
#include <optional>

#include "foundation/Error.h"

namespace qkl {

// Errors of an audio output that cannot open or play a file.
inline constexpr const char* kAudioOutputErrorDomain = "AudioOutputErrorDomain";
inline constexpr int64_t kAudioOutputErrorNoDevice = 1;
inline constexpr int64_t kAudioOutputErrorCannotOpen = 2;

// What a playing file reports. Every call comes on the main thread, never from inside a call of
// the playback itself, and none comes after the playback was stopped or destroyed.
class AudioPlaybackDelegate {
 public:
  virtual ~AudioPlaybackDelegate() = default;

  // The file played to its end (`successfully`), or playback ended early on its own.
  virtual void audioPlaybackDidFinish(bool successfully) = 0;
  // The file turned out to be undecodable or the device failed while playing.
  virtual void audioPlaybackDecodeErrorDidOccur(const Error& error) = 0;
  // Another sound took the device (a call, an alarm) and gave it back.
  virtual void audioPlaybackBeginInterruption() = 0;
  virtual void audioPlaybackEndInterruption() = 0;
};

// One file opened for playback: the platform's audio player.
// Thread rule: main thread only.
class AudioPlayback {
 public:
  virtual ~AudioPlayback() = default;

  // `delegate` (nullptr for none) must outlive its use; reset it before destroying the delegate.
  virtual void setDelegate(AudioPlaybackDelegate* delegate) = 0;
  virtual void setVolume(float volume) = 0;  // 0.0 to 1.0
  // Starts playing; none on success, else why it could not start.
  virtual std::optional<Error> play() = 0;
  // Stops at once; no delegate call follows.
  virtual void stop() = 0;
};

// The device that voice plays through. The application installs the Qt Multimedia one; a
// machine without a sound device gets NullAudioOutput, tests FakeAudioOutput.
// Thread rule: main thread only.
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;

  // Opens the file at `path` for playback; none (with `*error` set when given) when it cannot.
  // Never blocks on the device.
  virtual std::unique_ptr<AudioPlayback> openFile(const std::filesystem::path& path,
                                                  Error* error = nullptr) = 0;

  // Takes the device for playback (true) or gives it back to other sounds (false).
  virtual void setSessionActive(bool active) = 0;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_AUDIOOUTPUT_H_
