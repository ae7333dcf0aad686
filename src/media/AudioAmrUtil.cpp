/*
 * Turns AMR-NB speech into WAV files and keeps them in a cache folder under names hashed from the
 * source's file name. A conversion reads the whole file into memory, unwraps a 3GP container into
 * the plain AMR layout if need be, then decodes frame by frame behind a header that is filled in
 * last. The first frame sets the size and header byte that later frames are searched by. Failures
 * come back as an empty optional, with the reason in the caller's Error when one was passed.
 */
#include "media/AudioAmrUtil.h"

#include <opencore-amrnb/interf_dec.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "foundation/Log.h"
#include "platform/AtomicFile.h"
#include "platform/Crypto.h"

namespace qkl {
namespace {

// Serves both to recognise plain AMR and as the prefix put before a 3GP payload, so that one frame
// reader with one start offset handles both inputs.
constexpr uint8_t kAmrMagic[] = {'#', '!', 'A', 'M', 'R', '\n'};
constexpr size_t kAmrMagicSize = sizeof(kAmrMagic);

// Frame sizes of the AMR storage format, header byte included, for frame types 0 to 7.
constexpr size_t kFrameSizes[8] = {13, 14, 16, 18, 20, 21, 27, 32};

Error audioError(int64_t code, std::string reason) {
  return Error{kAudioErrorDomain, code, std::move(reason), {}};
}

// Callers may pass null when they don't want the reason; the empty result still tells them of the
// failure.
void setError(Error* error, int64_t code, std::string reason) {
  if (error) *error = audioError(code, std::move(reason));
}

bool hasAmrMagic(ByteView data) {
  return data.size() >= kAmrMagicSize && std::memcmp(data.data(), kAmrMagic, kAmrMagicSize) == 0;
}

// REQUIRES: at + 4 <= data.size(). Each byte is widened before its shift, as a plain uint8_t would
// be promoted to signed int and could overflow at << 24.
uint32_t readBigEndian32(ByteView data, size_t at) {
  return (uint32_t{data[at]} << 24) | (uint32_t{data[at + 1]} << 16) | (uint32_t{data[at + 2]} << 8) |
         uint32_t{data[at + 3]};
}

// Lowest byte first: 8000 (0x1F40) in 4 bytes becomes 40 1F 00 00.
void appendLittleEndian(Bytes& out, uint32_t value, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// The array type admits only four-character tags at compile time; the terminating NUL, the fifth
// element, is not copied.
void appendText(Bytes& out, const char (&text)[5]) { out.insert(out.end(), text, text + 4); }

// Lets every early return after the decoder's creation free it. unique_ptr doesn't call this for
// null, so a failed init needs no care.
struct DecoderDeleter {
  void operator()(void* state) const { Decoder_Interface_exit(state); }
};
using Decoder = std::unique_ptr<void, DecoderDeleter>;

// Decodes `frame` and appends its 160 samples as little-endian 16-bit PCM.
void decodeFrame(void* decoder, const AudioAmrUtil::FrameBuffer& frame, Bytes& pcm) {
  int16_t samples[AudioAmrUtil::kSamplesPerFrame] = {};
  Decoder_Interface_Decode(decoder, frame.data(), samples, 0);
  const size_t at = pcm.size();
  pcm.resize(at + AudioAmrUtil::kPcmBlockSize);
  // The decoder yields samples in the machine's byte order, while WAV wants the low byte first: a
  // plain copy does on little-endian machines, others split each sample.
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(pcm.data() + at, samples, AudioAmrUtil::kPcmBlockSize);
  } else {
    for (size_t i = 0; i < AudioAmrUtil::kSamplesPerFrame; ++i) {
      const auto sample = static_cast<uint16_t>(samples[i]);
      pcm[at + 2 * i] = static_cast<uint8_t>(sample);
      pcm[at + 2 * i + 1] = static_cast<uint8_t>(sample >> 8);
    }
  }
}

std::string lowerHex(std::string hex) {
  // The lambda takes unsigned char because tolower is undefined for negative char values.
  std::transform(hex.begin(), hex.end(), hex.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return hex;
}

}  // namespace

AudioAmrUtil::AudioAmrUtil(std::filesystem::path documentsFolder)
    : documentsFolder_(std::move(documentsFolder)) {}

std::filesystem::path AudioAmrUtil::convertDir() const {
  std::filesystem::path dir = documentsFolder_ / "AudioConvert";
  std::error_code ignored;
  std::filesystem::create_directory(dir, ignored);
  return dir;
}

std::filesystem::path AudioAmrUtil::wavePathForAmr(const std::filesystem::path& amrPath) const {
  const std::string name = amrPath.filename().string();
  return convertDir() / (lowerHex(md5Hex(name)) + ".wav");
}

std::optional<std::filesystem::path> AudioAmrUtil::convertedWaveFromAmr(
    const std::filesystem::path& amrPath) const {
  if (amrPath.empty()) return std::nullopt;
  std::filesystem::path wav = wavePathForAmr(amrPath);
  std::error_code ec;
  if (!std::filesystem::is_regular_file(wav, ec)) return std::nullopt;
  return wav;
}

std::optional<std::filesystem::path> AudioAmrUtil::decodeAmrToWave(const std::filesystem::path& amrPath,
                                                                   Error* error) const {
  if (amrPath.empty()) {
    setError(error, kAudioErrorFile, "no voice file given");
    return std::nullopt;
  }
  const std::filesystem::path wav = wavePathForAmr(amrPath);
  std::error_code ec;
  // Removed before anything can fail, so that convertedWaveFromAmr() doesn't find an earlier
  // result after a failed conversion. An error here doesn't linger: file_size() below resets ec.
  std::filesystem::remove(wav, ec);

  const auto size = std::filesystem::file_size(amrPath, ec);
  if (ec) {
    setError(error, kAudioErrorFile, "cannot read " + amrPath.filename().string());
    return std::nullopt;
  }
  // Checked ahead of the read so that an oversized file is reported as too large and not as
  // unreadable.
  if (size > kMaxAmrSize) {
    setError(error, kAudioErrorTooLarge, "voice file too large");
    return std::nullopt;
  }
  std::optional<Bytes> amr = readFile(amrPath, kMaxAmrSize);
  if (!amr) {
    setError(error, kAudioErrorFile, "cannot read " + amrPath.filename().string());
    return std::nullopt;
  }
  std::optional<Bytes> wave = amrDataToWave(*amr, error);
  if (!wave) return std::nullopt;
  if (std::optional<Error> failed = writeFileAtomically(wav, *wave)) {
    QKL_LOG_ERROR("cannot write {}: {}", wav.string(), failed->reason);
    setError(error, kAudioErrorFile, "cannot write the converted voice: " + failed->reason);
    return std::nullopt;
  }
  return wav;
}

bool AudioAmrUtil::cleanCache() const {
  // Built by hand because convertDir() would create the folder just to have it removed, and the
  // result would then be true even with no cache.
  const std::filesystem::path dir = documentsFolder_ / "AudioConvert";
  std::error_code ec;
  const auto removed = std::filesystem::remove_all(dir, ec);
  // remove_all() counts what it deleted: 0 means there was no folder, and the largest uintmax_t
  // signals an error.
  return !ec && removed != static_cast<std::uintmax_t>(-1) && removed > 0;
}

std::optional<Bytes> AudioAmrUtil::amrDataToWave(ByteView data, Error* error) {
  if (data.size() < kAmrMagicSize) {
    setError(error, kAudioErrorNotAmr, "no AMR data");
    return std::nullopt;
  }
  if (data.size() > kMaxAmrSize) {
    setError(error, kAudioErrorTooLarge, "voice data too large");
    return std::nullopt;
  }
  // Owns the unwrapped stream that `data` views from then on, so it must live until the last frame
  // is read.
  std::optional<Bytes> extracted;
  if (!hasAmrMagic(data)) {
    extracted = amr3gpPayload(data, error);
    if (!extracted) return std::nullopt;
    data = *extracted;
  }

  FrameBuffer frame{};
  size_t frameSize = 0;
  uint8_t header = 0;
  if (amrFirstFrame(data, kAmrMagicSize, frame, frameSize, header) == 0) {
    setError(error, kAudioErrorDamaged, "AMR data without a readable first frame");
    return std::nullopt;
  }
  // One decoder serves the whole recording, since AMR decoding carries state from each frame to
  // the next.
  Decoder decoder(Decoder_Interface_init());
  if (!decoder) {
    setError(error, kAudioErrorDecoder, "AMR decoder unavailable");
    return std::nullopt;
  }

  Bytes wave;
  wavHeaderForFrames(wave, 0);  // rewritten once the frames are counted
  decodeFrame(decoder.get(), frame, wave);
  uint32_t frames = 1;
  // Starts right behind the first frame: with header 0x04 a frame has 13 bytes, so the search goes
  // on at 6 + 13 = 19.
  size_t position = kAmrMagicSize + frameSize;
  while (true) {
    frame.fill(0);
    const size_t consumed = amrNextFrame(data, position, frame, frameSize, header);
    if (consumed == 0) break;
    decodeFrame(decoder.get(), frame, wave);
    ++frames;
    position += consumed;
  }
  QKL_LOG_DEBUG("frame = {}", frames);

  Bytes head;
  wavHeaderForFrames(head, frames);
  // Both headers have the same length, so this overwrites the placeholder exactly and leaves the
  // samples in place.
  std::copy(head.begin(), head.end(), wave.begin());
  return wave;
}

std::optional<Bytes> AudioAmrUtil::amr3gpPayload(ByteView data, Error* error) {
  // The length test comes first; it also covers the reads of the size at 0 and the tag at 4.
  if (data.size() <= 49 || std::memcmp(data.data() + 4, "ftyp", 4) != 0) {
    QKL_LOG_DEBUG("not android 3gp");
    setError(error, kAudioErrorNotAmr, "neither AMR nor 3GP data");
    return std::nullopt;
  }
  const uint32_t ftypSize = readBigEndian32(data, 0);
  // The box is taken as 16 fixed bytes plus whole 4-byte entries: size 28 gives 16 + 4 * 3 = 28,
  // size 30 also gives 28, and anything below 20 gives 16.
  const size_t next = ftypSize >= 20 ? 16 + 4 * ((size_t{ftypSize} - 16) / 4) : 16;
  // The order matters: once next is known to be within the data, the subtraction cannot wrap.
  if (next > data.size() || data.size() - next < 8) {
    setError(error, kAudioErrorDamaged, "3GP box size points past the end of the file");
    return std::nullopt;
  }
  const uint32_t boxSize = readBigEndian32(data, next);
  // A size under 8 would not cover the box's own header and would make boxSize - 8 below wrap.
  // Exactly 8 passes and yields the magic alone, which amrDataToWave() then rejects for want of a
  // first frame.
  if (boxSize < 8 || boxSize > data.size() - next) {
    setError(error, kAudioErrorDamaged, "3GP box size points outside the file");
    return std::nullopt;
  }
  Bytes stream;
  stream.reserve(kAmrMagicSize + boxSize - 8);
  stream.insert(stream.end(), kAmrMagic, kAmrMagic + kAmrMagicSize);
  stream.insert(stream.end(), data.begin() + static_cast<std::ptrdiff_t>(next + 8),
                data.begin() + static_cast<std::ptrdiff_t>(next + boxSize));
  return stream;
}

size_t AudioAmrUtil::amrFrameSize(uint8_t header) {
  // The type sits in bits 3 to 6: 0x3C >> 3 is 7, a 32-byte frame, while 0x7C gives 15 and so 0.
  const unsigned type = (header >> 3) & 0x0F;
  return type < 8 ? kFrameSizes[type] : 0;
}

size_t AudioAmrUtil::amrFirstFrame(ByteView data, size_t position, FrameBuffer& frame, size_t& frameSize,
                                   uint8_t& header) {
  if (position >= data.size()) return 0;
  header = data[position];
  frameSize = amrFrameSize(header);
  if (frameSize == 0 || frameSize > data.size() - position) return 0;
  std::memcpy(frame.data(), data.data() + position, frameSize);
  return frameSize;
}

size_t AudioAmrUtil::amrNextFrame(ByteView data, size_t position, FrameBuffer& frame, size_t frameSize,
                                  uint8_t header) {
  if (frameSize == 0 || frameSize > kMaxFrameSize || position >= data.size()) return 0;
  const uint8_t* begin = data.data() + position;
  const uint8_t* end = data.data() + data.size();
  const uint8_t* match = std::find(begin, end, header);
  // Only the first match is tried: a later one would have even fewer bytes left.
  if (match == end || frameSize > static_cast<size_t>(end - match)) return 0;
  std::memcpy(frame.data(), match, frameSize);
  // Passed-over bytes count too: one stray byte before a 13-byte frame returns 14, which puts the
  // caller right behind that frame.
  return static_cast<size_t>(match - begin) + frameSize;
}

void AudioAmrUtil::wavHeaderForFrames(Bytes& out, uint32_t frames) {
  // Fits in 32 bits for any input amrDataToWave() accepts: 8 MiB of 13-byte frames is about
  // 645,000 frames, or some 206 million bytes.
  const uint32_t dataSize = frames * static_cast<uint32_t>(kPcmBlockSize);
  appendText(out, "RIFF");
  // The RIFF size leaves out its own tag and size field, hence 44 - 8 = 36 plus the samples: 50
  // frames give 16000 bytes of data and 16036 here.
  appendLittleEndian(out, 36 + dataSize, 4);
  appendText(out, "WAVE");
  appendText(out, "fmt ");
  appendLittleEndian(out, 16, 4);     // PCM format chunk
  appendLittleEndian(out, 1, 2);      // PCM
  appendLittleEndian(out, 1, 2);      // channels
  appendLittleEndian(out, 8000, 4);   // samples per second
  appendLittleEndian(out, 16000, 4);  // bytes per second
  appendLittleEndian(out, 2, 2);      // bytes per sample frame
  appendLittleEndian(out, 16, 2);     // bits per sample
  appendText(out, "data");
  appendLittleEndian(out, dataSize, 4);
}

}  // namespace qkl
