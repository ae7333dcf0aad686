#ifndef QKL_MEDIA_AUDIOAMRUTIL_H_
#define QKL_MEDIA_AUDIOAMRUTIL_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>

#include "foundation/Bytes.h"
#include "foundation/Error.h"

namespace qkl {

// Errors of voice conversion and playback.
inline constexpr const char* kAudioErrorDomain = "QKLAudioErrorDomain";
inline constexpr int64_t kAudioErrorNotAmr = 1;        // neither AMR nor AMR in 3GP
inline constexpr int64_t kAudioErrorDamaged = 2;       // AMR or 3GP, but no frame or box can be read
inline constexpr int64_t kAudioErrorTooLarge = 3;      // beyond kMaxAmrSize
inline constexpr int64_t kAudioErrorFile = 4;          // the file is missing or cannot be read or written
inline constexpr int64_t kAudioErrorDecoder = 5;       // the decoder could not be set up

// Turns AMR-NB voice recordings (the single-channel storage format that begins "#!AMR\n", or an
// AMR-NB stream inside a 3GP file) into 8000 Hz, 16-bit mono PCM WAV files for the audio output,
// and keeps the results in the conversion folder "AudioConvert" of the documents folder, one WAV
// per AMR file name.
//
// All frames of a recording have the header byte of its first frame: the reader looks for that
// byte from one frame to the next and passes over any other byte, so frames of another type are
// not decoded. A first frame of a type without speech bytes (8 to 15) makes no recording.
// Nothing read from a file is trusted as a size: every frame and box must lie inside the bytes
// at hand, and memory grows only as frames are decoded.
//
// Stateless apart from the folder; thread-safe. A conversion that runs while cleanCache()
// removes the folder fails with kAudioErrorFile.
class AudioAmrUtil {
 public:
  static constexpr size_t kMaxFrameSize = 32;      // header byte included (12.2 kbit/s)
  static constexpr size_t kSamplesPerFrame = 160;  // 20 ms at 8000 Hz
  static constexpr size_t kPcmBlockSize = 2 * kSamplesPerFrame;
  static constexpr size_t kWavHeaderSize = 44;
  // Voice remarks are short; this bounds the input at well over an hour of speech, and so the
  // WAV made from it.
  static constexpr size_t kMaxAmrSize = 8u << 20;

  using FrameBuffer = std::array<uint8_t, kMaxFrameSize>;

  // `documentsFolder` holds the conversion folder; it need not exist yet.
  explicit AudioAmrUtil(std::filesystem::path documentsFolder);

  // Converts the AMR file at `amrPath` and writes the WAV into the conversion folder, replacing
  // the one made before from a file of that name. Returns the WAV's path, or none (with `*error`
  // set when given) when `amrPath` is empty, the file cannot be read, is no AMR recording or the
  // WAV cannot be written. A failed conversion leaves no WAV behind.
  std::optional<std::filesystem::path> decodeAmrToWave(const std::filesystem::path& amrPath,
                                                       Error* error = nullptr) const;

  // The WAV made before from a file named as `amrPath`'s last component, or none.
  std::optional<std::filesystem::path> convertedWaveFromAmr(const std::filesystem::path& amrPath) const;

  // Where the WAV of `amrPath` goes: the lower-case hexadecimal MD5 of its last path component
  // (name and extension) with ".wav", in the conversion folder. Files of one name in different
  // folders share one WAV.
  std::filesystem::path wavePathForAmr(const std::filesystem::path& amrPath) const;

  // The conversion folder; each call creates it when missing (not its parents) and ignores a
  // failure to do so.
  std::filesystem::path convertDir() const;

  // Removes the conversion folder with everything in it. True when it existed and is gone.
  bool cleanCache() const;

  // The WAV of AMR `data`: the storage format, or a 3GP file whose second box holds the stream.
  // None (with `*error` set when given) when the data is neither, is larger than kMaxAmrSize, or
  // has no readable first frame.
  static std::optional<Bytes> amrDataToWave(ByteView data, Error* error = nullptr);

  // The AMR storage-format stream ("#!AMR\n" and the frames) taken out of a 3GP file: the payload
  // of the box that follows the "ftyp" box. None (with `*error` set when given) when `data` is no
  // 3GP file of more than 49 bytes, or when a box size points outside the file.
  static std::optional<Bytes> amr3gpPayload(ByteView data, Error* error = nullptr);

  // Size in bytes of a frame, header byte included, for header byte `header`; 0 for the frame
  // types 8 to 15, which carry no speech bytes of a rate.
  static size_t amrFrameSize(uint8_t header);

  // Reads the frame at `position` of `data` into `frame` and gives out its size and header
  // byte. Returns the frame size, or 0 when there is no whole frame of a speech type there.
  static size_t amrFirstFrame(ByteView data, size_t position, FrameBuffer& frame, size_t& frameSize,
                              uint8_t& header);

  // Finds the next byte equal to `header` at or after `position` and reads the frame of
  // `frameSize` bytes that it starts into `frame`. Returns the bytes consumed from `position`
  // (the bytes passed over plus the frame), or 0 when no whole frame follows.
  static size_t amrNextFrame(ByteView data, size_t position, FrameBuffer& frame, size_t frameSize,
                             uint8_t header);

  // Appends the 44-byte WAV header (RIFF, a 16-byte PCM "fmt " chunk, "data") for `frames`
  // frames of kPcmBlockSize bytes each.
  static void wavHeaderForFrames(Bytes& out, uint32_t frames);

 private:
  const std::filesystem::path documentsFolder_;
};

}  // namespace qkl

#endif  // QKL_MEDIA_AUDIOAMRUTIL_H_
