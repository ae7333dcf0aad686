#ifndef QKL_COMMON_SCREENS_PICKEDPHOTO_H_
#define QKL_COMMON_SCREENS_PICKEDPHOTO_H_

#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>

namespace qkl {

// Decodes a photo a person picked from disk with its pixels upright. A camera stores the picture
// as its sensor saw it and records in the EXIF data how to turn it, which a plain QImage(path)
// ignores: a phone photo taken upright would show on its side. Every view of a picked photo
// decodes it here.
//
// `fitting`: when valid, a photo larger than that box (by `mode`, as QSize::scaled() measures it)
// is decoded scaled down to it; never scaled up. The box is for the upright photo.
// Returns a null image when the file is no readable picture; `error`, when given, then holds the
// reader's reason (for logs, not for a person).
// Any thread.
QImage readPickedPhoto(const std::filesystem::path& file, QSize fitting = QSize(),
                       Qt::AspectRatioMode mode = Qt::KeepAspectRatio, QString* error = nullptr);

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PICKEDPHOTO_H_
