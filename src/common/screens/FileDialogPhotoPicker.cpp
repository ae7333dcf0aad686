#include "common/screens/FileDialogPhotoPicker.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace qkl {

QString FileDialogPhotoPicker::startFolder() {
  const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
  if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  return QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

void FileDialogPhotoPicker::pickPhotos(int64_t maxCount, Completion completion) {
  const QStringList files = QFileDialog::getOpenFileNames(
      parent_, QStringLiteral("选择照片"), startFolder(),
      QStringLiteral("照片 (*.jpg *.jpeg *.png)"));
  std::vector<std::filesystem::path> paths;
  // All the chosen files go back, even beyond `maxCount`: the caller keeps the first ones and
  // tells the person why the others were not taken.
  (void)maxCount;
  for (const QString& file : files) paths.emplace_back(file.toStdString());
  if (completion) completion(std::move(paths));
}

}  // namespace qkl
