/*
 * Checks fitting, averaging, turning and early reduction of JPEG pictures, and how bad input is
 * reported. The pictures are made in memory: a flat one is encoded and an EXIF block is spliced
 * into its bytes, so decoding meets a real header with a known orientation.
 */
#include "platform/JpegScaler.h"

#include <gtest/gtest.h>

#include <vector>

namespace qkl {
namespace {

// A JPEG of `width` x `height` with an EXIF block giving `orientation`.
Bytes jpegWithOrientation(int width, int height, int orientation) {
  RgbImage image{width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height * 3, 90)};
  Bytes jpeg = *JpegScaler::encode(image, 0.8);
  // The length field 0x22 is 34: the array's 36 bytes less the two marker bytes. 'II' means
  // little-endian, so 0x12, 0x01 is tag 0x0112, the orientation.
  const uint8_t exif[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                          0x12, 0x01, 3, 0, 1, 0, 0, 0, static_cast<uint8_t>(orientation), 0, 0, 0, 0, 0, 0, 0};
  jpeg.insert(jpeg.begin() + 2, std::begin(exif), std::end(exif));
  return jpeg;
}

TEST(JpegScalerTest, FittedSizesKeepTheAspectRatio) {
  EXPECT_EQ(JpegScaler::fittedSize(3000, 2000, 1200, 1200), (std::pair{1200, 800}));
  EXPECT_EQ(JpegScaler::fittedSize(800, 600, 1200, 1200), (std::pair{800, 600}));
  EXPECT_EQ(JpegScaler::fittedSize(5000, 10, 1200, 1200), (std::pair{1200, 2}));
  EXPECT_EQ(JpegScaler::fittedSize(100000, 1, 1200, 1200), (std::pair{1200, 1}));
}

TEST(JpegScalerTest, ShrinkingAveragesThePixelsItCovers) {
  RgbImage image{4, 2, {}};
  for (int i = 0; i < 8; ++i) image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(i * 10), 0, 255});
  RgbImage half = JpegScaler::scaleToFit(image, 2, 2);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  // Left half: pixels 0, 1, 4, 5 -> (0 + 10 + 40 + 50) / 4.
  EXPECT_EQ(half.pixels, (std::vector<uint8_t>{25, 0, 255, 45, 0, 255}));
}

TEST(JpegScalerTest, DecodingTurnsThePictureUpright) {
  for (int orientation = 1; orientation <= 8; ++orientation) {
    Bytes jpeg = jpegWithOrientation(64, 32, orientation);
    EXPECT_EQ(JpegScaler::exifOrientation(jpeg), orientation);
    auto image = JpegScaler::decode(jpeg);
    ASSERT_TRUE(image);
    // Orientations 5 to 8 include a quarter turn, which swaps the sides.
    const bool turned = orientation >= 5;
    EXPECT_EQ(image->width, turned ? 32 : 64) << orientation;
    EXPECT_EQ(image->height, turned ? 64 : 32) << orientation;
  }
}

TEST(JpegScalerTest, DecodingShrinksEarlyButNeverBelowTheBox) {
  Bytes jpeg = jpegWithOrientation(3000, 2000, 1);
  auto image = JpegScaler::decode(jpeg, nullptr, std::pair{1200, 1200});
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 1500);  // halved; a quarter would be too small
  EXPECT_EQ(image->height, 1000);
}

TEST(JpegScalerTest, WhatIsNoJpegIsAClearError) {
  Error error;
  EXPECT_FALSE(JpegScaler::decode(byteView("\x89PNG not a jpeg"), &error));
  EXPECT_EQ(error.code, -1);
  EXPECT_FALSE(error.reason.empty());
  Bytes truncated = jpegWithOrientation(64, 64, 1);
  // 40 bytes keep the start marker (2), the EXIF block (36) and two more, so the beginning looks
  // right but the picture is gone.
  truncated.resize(40);
  EXPECT_FALSE(JpegScaler::decode(truncated));
  EXPECT_FALSE(JpegScaler::encode(RgbImage{}, 0.6));
}

}  // namespace
}  // namespace qkl
