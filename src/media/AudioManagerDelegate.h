#ifndef QKL_MEDIA_AUDIOMANAGERDELEGATE_H_
#define QKL_MEDIA_AUDIOMANAGERDELEGATE_H_

#include "foundation/Error.h"

namespace qkl {

class AudioManager;

// The one listener of the shared audio manager: the player that last asked it to play. Every
// operation is optional and called on the main thread.
class AudioManagerDelegate {
 public:
  virtual ~AudioManagerDelegate() = default;

  // Playback has begun.
  virtual void didAudioPlayStarted(AudioManager& manager) {}
  // A playback that had begun ended, for whatever reason: its end (`successfully`), a stop, a
  // decode error, an interruption, the application resigning active, another voice starting.
  virtual void didAudioPlayStoped(AudioManager& manager, bool successfully) {}
  // The file could not be played at all: missing, unreadable, or no audio device.
  virtual void didAudioPlay(AudioManager& manager, const Error& err) {}
};

}  // namespace qkl

#endif  // QKL_MEDIA_AUDIOMANAGERDELEGATE_H_
