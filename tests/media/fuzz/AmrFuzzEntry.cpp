/*
 * Puts one input through the whole-file conversion, the 3GP reader and the frame readers in turn,
 * whatever the earlier ones made of it.
 */
#include "media/fuzz/AmrFuzzEntry.h"

#include "media/AudioAmrUtil.h"

namespace qkl::fuzz {

int convertAmr(const uint8_t* data, size_t size) {
  const ByteView bytes(data, size);
  int succeeded = 0;
  if (AudioAmrUtil::amrDataToWave(bytes)) ++succeeded;
  if (AudioAmrUtil::amr3gpPayload(bytes)) ++succeeded;

  // The frame readers on their own, from every position of a short input.
  AudioAmrUtil::FrameBuffer frame{};
  // The cap bounds the work, as each start may walk the whole input.
  for (size_t position = 0; position < size && position < 64; ++position) {
    size_t frameSize = 0;
    uint8_t header = 0;
    if (AudioAmrUtil::amrFirstFrame(bytes, position, frame, frameSize, header) == 0) continue;
    ++succeeded;
    // Each non-zero result moves forward; 0 ends the walk.
    size_t at = position + frameSize;
    while (const size_t consumed = AudioAmrUtil::amrNextFrame(bytes, at, frame, frameSize, header)) at += consumed;
  }
  return succeeded;
}

}  // namespace qkl::fuzz
