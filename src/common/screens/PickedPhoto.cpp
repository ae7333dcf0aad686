#include "common/screens/PickedPhoto.h"

#include <QImageIOHandler>
#include <QImageReader>

namespace qkl {

QImage readPickedPhoto(const std::filesystem::path& file, QSize fitting, Qt::AspectRatioMode mode, QString* error) {
  QImageReader reader(QString::fromStdString(file.string()));
  reader.setAutoTransform(true);
  const QSize stored = reader.size();
  if (fitting.isValid() && !fitting.isEmpty() && stored.isValid() && !stored.isEmpty()) {
    // The reader scales the stored picture before it turns it: a photo stored on its side fits
    // the turned box.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) fitting.transpose();
    const QSize scaled = stored.scaled(fitting, mode);
    if (scaled.width() < stored.width() && scaled.height() < stored.height()) reader.setScaledSize(scaled);
  }
  QImage image = reader.read();
  if (image.isNull() && error) *error = reader.errorString();
  return image;
}

}  // namespace qkl
