/*
 * Decodes JPEG data to upright RGB pixels, shrinks them by area averaging and compresses them
 * again with TurboJPEG. Decoding reads the size and the EXIF orientation first, picks a reduced
 * decoding size when a box is given, and turns the result last. That reduction is coarse and may
 * leave the picture larger than the box, so scaleToFit does the exact fit before encode. No state
 * is kept between calls; each decode or encode has its own library handle.
 */
#include "platform/JpegScaler.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace qkl {
namespace {

Error imageError(std::string reason) { return Error{kAppErrorDomain, -1, std::move(reason), {}}; }

// Lets every early return release the TurboJPEG handle; unique_ptr does not call it for a null
// handle.
struct HandleCloser {
  void operator()(void* handle) const { tjDestroy(handle); }
};
using TjHandle = std::unique_ptr<void, HandleCloser>;

// One output sample's share of the source samples it covers.
struct Tap {
  int source;
  float weight;
};

// For each of `outSize` samples the source samples under its span, weighted by coverage.
std::vector<std::vector<Tap>> boxTaps(int inSize, int outSize) {
  std::vector<std::vector<Tap>> taps(outSize);
  // For 5 samples to 2 the scale is 2.5: output 0 spans 0 to 2.5 and takes samples 0 and 1 at 0.4
  // each and sample 2 at 0.2. The weights add up to 1, which keeps the brightness.
  const double scale = static_cast<double>(inSize) / outSize;
  for (int i = 0; i < outSize; ++i) {
    const double begin = i * scale;
    // The cap keeps floating-point error in the last span from reaching a sample past the end of
    // the source.
    const double end = std::min<double>(inSize, (i + 1) * scale);
    for (int s = static_cast<int>(begin); s < end; ++s) {
      const double covered = std::min<double>(s + 1, end) - std::max<double>(s, begin);
      if (covered > 0) taps[i].push_back({s, static_cast<float>(covered / scale)});
    }
  }
  return taps;
}

// Clamped before the cast, since float weights may sum to slightly over 1 and a value of 256 would
// wrap to 0.
uint8_t clampByte(float value) { return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L)); }

// Walks the output and looks up the source pixel of each position. Orientation 1 and values
// outside 1 to 8 return the picture as it is; 5 to 8 exchange width and height.
RgbImage orient(RgbImage image, int orientation) {
  if (orientation <= 1 || orientation > 8) return image;
  const int w = image.width;
  const int h = image.height;
  const bool swaps = orientation >= 5;
  RgbImage out{swaps ? h : w, swaps ? w : h, {}};
  out.pixels.resize(image.pixels.size());
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      int sx = x;
      int sy = y;
      switch (orientation) {
        case 2: sx = w - 1 - x; break;
        case 3: sx = w - 1 - x; sy = h - 1 - y; break;
        case 4: sy = h - 1 - y; break;
        case 5: sx = y; sy = x; break;
        // A quarter turn clockwise: for a 4 x 3 source, output (0, 0) comes from source (0, 2),
        // the bottom left corner.
        case 6: sx = y; sy = h - 1 - x; break;
        case 7: sx = w - 1 - y; sy = h - 1 - x; break;
        case 8: sx = w - 1 - y; sy = x; break;
        default: break;
      }
      const size_t from = (static_cast<size_t>(sy) * w + sx) * 3;
      const size_t to = (static_cast<size_t>(y) * out.width + x) * 3;
      std::copy_n(image.pixels.begin() + from, 3, out.pixels.begin() + to);
    }
  }
  return out;
}

uint16_t read16(const uint8_t* p, bool little) { return little ? (p[0] | p[1] << 8) : (p[0] << 8 | p[1]); }
uint32_t read32(const uint8_t* p, bool little) {
  // The top byte is widened to unsigned first, as shifting it by 24 in an int could run into the
  // sign bit.
  return little ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24)
                : (static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}

int orientationInTiff(ByteView tiff) {
  if (tiff.size() < 8) return 1;
  const bool little = tiff[0] == 'I' && tiff[1] == 'I';
  if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return 1;
  const uint32_t ifd = read32(tiff.data() + 4, little);
  // The offset is compared with the size first, so that the subtraction cannot wrap around.
  if (ifd > tiff.size() || tiff.size() - ifd < 2) return 1;
  const uint16_t count = read16(tiff.data() + ifd, little);
  for (uint32_t i = 0; i < count; ++i) {
    // A two-byte count precedes the 12-byte entries: with the directory at 8, entry 2 starts at 8
    // + 2 + 24 = 34.
    const size_t entry = ifd + 2 + static_cast<size_t>(i) * 12;
    if (entry + 12 > tiff.size()) break;
    if (read16(tiff.data() + entry, little) == 0x0112) {
      // A 16-bit value sits at the start of the four-byte value field in either byte order, so two
      // bytes are enough.
      const int value = read16(tiff.data() + entry + 8, little);
      return value >= 1 && value <= 8 ? value : 1;
    }
  }
  return 1;
}

}  // namespace

int JpegScaler::exifOrientation(ByteView data) {
  if (data.size() < 4 || data[0] != 0xFF || data[1] != 0xD8) return 1;
  size_t pos = 2;
  while (pos + 4 <= data.size() && data[pos] == 0xFF) {
    const uint8_t marker = data[pos + 1];
    if (marker == 0xDA || marker == 0xD9) break;  // image data follows: no more metadata
    // The length counts its own two bytes but not the marker. With pos 2 and length 16 the body is
    // 14 bytes from offset 6 and the next marker is at 20. A length below 2 would make length - 2
    // wrap.
    const size_t length = static_cast<size_t>(data[pos + 2]) << 8 | data[pos + 3];
    if (length < 2 || pos + 2 + length > data.size()) break;
    ByteView body = data.subspan(pos + 4, length - 2);
    static constexpr uint8_t kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    // Other kinds of data use the same marker, so a segment without the Exif prefix is skipped and
    // the walk goes on.
    if (marker == 0xE1 && body.size() > 6 && std::equal(std::begin(kExif), std::end(kExif), body.begin())) {
      return orientationInTiff(body.subspan(6));
    }
    pos += 2 + length;
  }
  return 1;
}

std::pair<int, int> JpegScaler::fittedSize(int width, int height, int maxWidth, int maxHeight) {
  if (width <= maxWidth && height <= maxHeight) return {width, height};
  // The tighter side decides: 4000 x 3000 into 1600 x 1600 gives min(0.4, 0.533) = 0.4, hence 1600
  // x 1200. For 5000 x 1 into 100 x 100 the height rounds to 0 and is raised to 1.
  const double scale = std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
  return {std::max(1, static_cast<int>(std::lround(width * scale))), std::max(1, static_cast<int>(std::lround(height * scale)))};
}

std::optional<RgbImage> JpegScaler::decode(ByteView data, Error* error, std::optional<std::pair<int, int>> fitWithin) {
  auto fail = [error](std::string reason) -> std::optional<RgbImage> {
    if (error) *error = imageError(std::move(reason));
    return std::nullopt;
  };
  TjHandle handle(tjInitDecompress());
  if (!handle) return fail("无法解码图片");
  int width = 0;
  int height = 0;
  int subsampling = 0;
  int colorspace = 0;
  if (data.empty() ||
      tjDecompressHeader3(handle.get(), data.data(), data.size(), &width, &height, &subsampling, &colorspace) != 0 ||
      width <= 0 || height <= 0) {
    return fail("图片格式不支持");
  }
  const int orientation = exifOrientation(data);

  // Shrink while decoding as far as the box allows (the box is for the upright picture).
  int outWidth = width;
  int outHeight = height;
  if (fitWithin) {
    // Orientations 5 to 8 are stored on their side, so an upright box of 800 x 600 becomes 600 x
    // 800 for the stored pixels.
    auto [boxW, boxH] = orientation >= 5 ? std::pair{fitWithin->second, fitWithin->first} : *fitWithin;
    auto [needW, needH] = fittedSize(width, height, boxW, boxH);
    int count = 0;
    const tjscalingfactor* factors = tjGetScalingFactors(&count);
    for (int i = 0; i < count; ++i) {
      const tjscalingfactor f = factors[i];
      if (f.num != 1 || (f.denom & (f.denom - 1)) != 0) continue;  // powers of two only
      const int w = TJSCALED(width, f);
      const int h = TJSCALED(height, f);
      // Keeps the smallest size that still covers the need, whatever order the factors come in.
      // For 4000 x 3000 needing 1000 x 750, 1/4 fits exactly and 1/8 is too small.
      if (w >= needW && h >= needH && w < outWidth) {
        outWidth = w;
        outHeight = h;
      }
    }
  }
  RgbImage image{outWidth, outHeight, {}};
  image.pixels.resize(static_cast<size_t>(outWidth) * outHeight * 3);
  // The call also returns nonzero for mere warnings, in which case the decoded pixels are kept;
  // only a fatal error rejects the picture. A pitch of 0 means rows without padding, as RgbImage
  // requires.
  if (tjDecompress2(handle.get(), data.data(), data.size(), image.pixels.data(), outWidth, 0, outHeight, TJPF_RGB,
                    TJFLAG_ACCURATEDCT) != 0 &&
      tjGetErrorCode(handle.get()) == TJERR_FATAL) {
    return fail("图片已损坏");
  }
  return orient(std::move(image), orientation);
}

std::optional<RgbImage> JpegScaler::decodeFile(const std::filesystem::path& path, Error* error,
                                               std::optional<std::pair<int, int>> fitWithin) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = imageError("无法读取图片文件");
    return std::nullopt;
  }
  // The extra parentheses keep this from being parsed as a function declaration. An empty file
  // gives no bytes, which decode reports as an unsupported format.
  Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return decode(data, error, fitWithin);
}

RgbImage JpegScaler::scaleToFit(const RgbImage& image, int maxWidth, int maxHeight) {
  if (image.empty()) return image;
  auto [outW, outH] = fittedSize(image.width, image.height, maxWidth, maxHeight);
  if (outW == image.width && outH == image.height) return image;

  // Two passes, rows then columns; the intermediate keeps floats so rounding happens once.
  const auto xTaps = boxTaps(image.width, outW);
  const auto yTaps = boxTaps(image.height, outH);
  // Already at the output width but still at the source height; the second pass reduces the
  // height.
  std::vector<float> rows(static_cast<size_t>(outW) * image.height * 3);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* in = image.pixels.data() + static_cast<size_t>(y) * image.width * 3;
    float* out = rows.data() + static_cast<size_t>(y) * outW * 3;
    for (int x = 0; x < outW; ++x) {
      float sum[3] = {0, 0, 0};
      for (const Tap& tap : xTaps[x]) {
        for (int c = 0; c < 3; ++c) sum[c] += in[tap.source * 3 + c] * tap.weight;
      }
      std::copy_n(sum, 3, out + x * 3);
    }
  }
  RgbImage result{outW, outH, {}};
  result.pixels.resize(static_cast<size_t>(outW) * outH * 3);
  for (int y = 0; y < outH; ++y) {
    uint8_t* out = result.pixels.data() + static_cast<size_t>(y) * outW * 3;
    // Runs over single channel values, since a column's weights are the same for red, green and
    // blue.
    for (int x = 0; x < outW * 3; ++x) {
      float sum = 0;
      for (const Tap& tap : yTaps[y]) sum += rows[static_cast<size_t>(tap.source) * outW * 3 + x] * tap.weight;
      out[x] = clampByte(sum);
    }
  }
  return result;
}

std::optional<Bytes> JpegScaler::encode(const RgbImage& image, double quality, Error* error) {
  auto fail = [error](std::string reason) -> std::optional<Bytes> {
    if (error) *error = imageError(std::move(reason));
    return std::nullopt;
  };
  // The buffer must match the stated size, because the library reads width * height * 3 bytes from
  // it.
  if (image.empty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 3) {
    return fail("图片为空");
  }
  TjHandle handle(tjInitCompress());
  if (!handle) return fail("无法压缩图片");
  // 0.8 becomes 80; 0 is raised to 1 and anything above 1.0 is held at 100.
  const int jpegQuality = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  // Starting from null makes the library allocate the output, which must go back through tjFree;
  // hence the copy into Bytes and the release on both paths.
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  if (tjCompress2(handle.get(), image.pixels.data(), image.width, 0, image.height, TJPF_RGB, &buffer, &size,
                  TJSAMP_420, jpegQuality, TJFLAG_ACCURATEDCT) != 0) {
    tjFree(buffer);
    return fail("无法压缩图片");
  }
  Bytes bytes(buffer, buffer + size);
  tjFree(buffer);
  return bytes;
}

}  // namespace qkl
