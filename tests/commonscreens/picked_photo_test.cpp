// Picked photos decode upright whatever way the camera stored them.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/screens/PickedPhoto.h"
#include "ui/UiTestSupport.h"

namespace qkl {
namespace {

// A JPEG of `width` x `height` pixels, red on its left half and blue on its right, whose EXIF
// data says the picture is to be turned by `orientation` (1 to 8; 0: no EXIF data).
std::string taggedJpeg(int width, int height, int orientation) {
  QImage picture(width, height, QImage::Format_RGB32);
  picture.fill(Qt::blue);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width / 2; ++x) picture.setPixelColor(x, y, Qt::red);
  }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 95);
  if (orientation == 0) return jpeg.toStdString();
  // APP1 "Exif": a big-endian TIFF header and one directory holding the orientation (0x0112, a
  // SHORT), as a camera writes it.
  const char exif[] = {'\xFF', '\xE1', 0, 34,  'E', 'x', 'i', 'f', 0, 0,  'M', 'M', 0, 42, 0, 0, 0, 8,
                       0,      1,      1, 0x12, 0,  3,   0,   0,   0, 1,  0,   static_cast<char>(orientation),
                       0,      0,      0, 0,    0,  0};
  static_assert(sizeof(exif) == 36);
  return jpeg.left(2).toStdString() + std::string(exif, sizeof(exif)) + jpeg.mid(2).toStdString();
}

bool near(QColor a, QColor b) {
  return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
}

class PickedPhotoTest : public ::testing::Test {
 protected:
  std::filesystem::path write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path file = std::filesystem::path(dir_.path().toStdString()) / name;
    std::ofstream(file, std::ios::binary) << bytes;
    return file;
  }

  test::ApplicationScope app_;
  QTemporaryDir dir_;
};

TEST_F(PickedPhotoTest, APhotoStoredOnItsSideDecodesUpright) {
  struct Case {
    int orientation;
    QSize size;
    QColor topLeft;
    QColor bottomRight;
  };
  // 40 x 20 stored: red left, blue right.
  const Case cases[] = {
      {0, {40, 20}, Qt::red, Qt::blue},   // no EXIF data: as stored
      {1, {40, 20}, Qt::red, Qt::blue},   // upright already
      {3, {40, 20}, Qt::blue, Qt::red},   // upside down
      {6, {20, 40}, Qt::red, Qt::blue},   // turned a quarter clockwise: the left edge is the top
      {8, {20, 40}, Qt::blue, Qt::red},   // a quarter anticlockwise: the right edge is the top
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    const QImage image = readPickedPhoto(write("o" + std::to_string(c.orientation) + ".jpg", taggedJpeg(40, 20, c.orientation)));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), c.size);
    EXPECT_TRUE(near(image.pixelColor(3, 3), c.topLeft)) << image.pixelColor(3, 3).name().toStdString();
    EXPECT_TRUE(near(image.pixelColor(image.width() - 4, image.height() - 4), c.bottomRight));
  }
}

TEST_F(PickedPhotoTest, ABoxScalesALargePhotoDownUprightAndASmallOneNotAtAll) {
  const std::filesystem::path sideways = write("big.jpg", taggedJpeg(400, 200, 6));
  // Upright it is 200 x 400: it fits a 50 x 100 box whole, and covers a 40 x 40 one.
  EXPECT_EQ(readPickedPhoto(sideways, QSize(50, 100)).size(), QSize(50, 100));
  EXPECT_EQ(readPickedPhoto(sideways, QSize(40, 40), Qt::KeepAspectRatioByExpanding).size(), QSize(40, 80));
  EXPECT_EQ(readPickedPhoto(sideways, QSize(1000, 1000)).size(), QSize(200, 400)) << "never scaled up";
}

TEST_F(PickedPhotoTest, AFileThatIsNoPictureGivesANullImageAndTheReason) {
  QString error;
  EXPECT_TRUE(readPickedPhoto(write("notes.jpg", "not a picture"), QSize(), Qt::KeepAspectRatio, &error).isNull());
  EXPECT_FALSE(error.isEmpty());
  EXPECT_TRUE(readPickedPhoto(std::filesystem::path(dir_.path().toStdString()) / "gone.jpg").isNull());
}

}  // namespace
}  // namespace qkl
