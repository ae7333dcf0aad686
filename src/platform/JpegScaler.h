#ifndef QKL_PLATFORM_JPEGSCALER_H_
#define QKL_PLATFORM_JPEGSCALER_H_

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Error.h"

namespace qkl {

// A decoded picture: 8-bit RGB, rows top to bottom, no padding.
struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  // width * height * 3 bytes

  bool empty() const { return width <= 0 || height <= 0; }
};

// Turns photos into the small JPEG files the client uploads: decode (JPEG, turned upright by its
// EXIF orientation), scale down to fit a box keeping the aspect ratio, encode at a quality.
// Errors come back as values of the app's error domain; nothing throws. Stateless; thread-safe.
class JpegScaler {
 public:
  // The upright picture of JPEG `data`; none (with `*error` set when given) when it is not a JPEG
  // or is damaged. When `fitWithin` is given, decoding already shrinks by the largest power of
  // two that keeps the picture at least as large as the box needs, which saves most of the work
  // and memory for camera photos.
  static std::optional<RgbImage> decode(ByteView data, Error* error = nullptr,
                                        std::optional<std::pair<int, int>> fitWithin = std::nullopt);
  static std::optional<RgbImage> decodeFile(const std::filesystem::path& path, Error* error = nullptr,
                                            std::optional<std::pair<int, int>> fitWithin = std::nullopt);

  // The size `width` x `height` takes to fit inside `maxWidth` x `maxHeight` with its aspect
  // ratio kept (each side rounded, at least 1); the size itself when it already fits.
  static std::pair<int, int> fittedSize(int width, int height, int maxWidth, int maxHeight);

  // `image` scaled to fit the box (area averaging, so shrinking does not alias); unchanged when
  // it already fits.
  static RgbImage scaleToFit(const RgbImage& image, int maxWidth, int maxHeight);

  // JPEG bytes of `image` at `quality` (0.0 to 1.0, as the phone's encoder takes it).
  static std::optional<Bytes> encode(const RgbImage& image, double quality, Error* error = nullptr);

  // The EXIF orientation (1 to 8) of JPEG `data`; 1 when it has none.
  static int exifOrientation(ByteView data);
};

}  // namespace qkl

#endif  // QKL_PLATFORM_JPEGSCALER_H_
