#ifndef QKL_TESTS_MEDIA_AMRFIXTURES_H_
#define QKL_TESTS_MEDIA_AMRFIXTURES_H_

// AMR-NB recordings made by the tests themselves with the library's encoder.

#include <opencore-amrnb/interf_enc.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Bytes.h"

namespace qkl::test {

inline constexpr double kPi = 3.14159265358979323846;

// The frames (header byte first) of `frames` x 20 ms of a `hz` sine tone in `mode`; a zero
// amplitude gives silence. With `dtx`, silence comes out as SID and NO_DATA frames.
inline std::vector<Bytes> encodeToneFrames(Mode mode, double hz, int frames, double amplitude = 8000,
                                           bool dtx = false) {
  void* encoder = Encoder_Interface_init(dtx ? 1 : 0);
  std::vector<Bytes> out;
  int16_t speech[160];
  for (int f = 0; f < frames; ++f) {
    for (int i = 0; i < 160; ++i) {
      const double t = (f * 160 + i) / 8000.0;
      speech[i] = static_cast<int16_t>(amplitude * std::sin(2 * kPi * hz * t));
    }
    uint8_t frame[64];
    const int size = Encoder_Interface_Encode(encoder, mode, speech, frame, 0);
    out.emplace_back(frame, frame + size);
  }
  Encoder_Interface_exit(encoder);
  return out;
}

inline Bytes amrMagic() { return toBytes("#!AMR\n"); }

// An AMR storage-format file of the given frames.
inline Bytes amrFile(const std::vector<Bytes>& frames) {
  Bytes file = amrMagic();
  for (const Bytes& frame : frames) file.insert(file.end(), frame.begin(), frame.end());
  return file;
}

inline Bytes encodeToneFile(Mode mode, double hz, int frames) { return amrFile(encodeToneFrames(mode, hz, frames)); }

inline void appendBigEndian32(Bytes& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

// A 3GP file: an "ftyp" box of `ftypSize` bytes, a "mdat" box holding `frames` (no magic) and
// a small "moov" box behind it. `mdatSize` overrides the mdat box's size field.
inline Bytes threeGpFile(const std::vector<Bytes>& frames, uint32_t ftypSize = 24,
                         std::optional<uint32_t> mdatSize = std::nullopt) {
  Bytes file;
  appendBigEndian32(file, ftypSize);
  for (char c : std::string("ftyp3gp4")) file.push_back(static_cast<uint8_t>(c));
  while (file.size() < ftypSize) file.push_back(0);
  Bytes payload;
  for (const Bytes& frame : frames) payload.insert(payload.end(), frame.begin(), frame.end());
  appendBigEndian32(file, mdatSize.value_or(static_cast<uint32_t>(payload.size() + 8)));
  for (char c : std::string("mdat")) file.push_back(static_cast<uint8_t>(c));
  file.insert(file.end(), payload.begin(), payload.end());
  appendBigEndian32(file, 16);
  for (char c : std::string("moov\0\0\0\0\0\0\0\0", 12)) file.push_back(static_cast<uint8_t>(c));
  return file;
}

inline uint32_t readLittleEndian(const Bytes& data, size_t at, size_t bytes) {
  uint32_t value = 0;
  for (size_t i = 0; i < bytes; ++i) value |= uint32_t{data.at(at + i)} << (8 * i);
  return value;
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qkl::test

#endif  // QKL_TESTS_MEDIA_AMRFIXTURES_H_
