#ifndef QKL_COMMON_SCREENS_FILEDIALOGPHOTOPICKER_H_
#define QKL_COMMON_SCREENS_FILEDIALOGPHOTOPICKER_H_

#include <QString>

#include "common/PhotoPicker.h"

class QWidget;

namespace qkl {

// The photo library of a desktop: a file dialog over the pictures folder, JPEG and PNG files.
// Main thread only.
class FileDialogPhotoPicker : public PhotoPicker {
 public:
  // `parent` (may be nullptr) is the dialog's parent window.
  explicit FileDialogPhotoPicker(QWidget* parent = nullptr) : parent_(parent) {}

  void pickPhotos(int64_t maxCount, Completion completion) override;

  // Where the dialog opens: the user's pictures folder, or the home folder when there is none
  // (the dialog would otherwise offer the missing folder's name as the file to open).
  static QString startFolder();

 private:
  QWidget* parent_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FILEDIALOGPHOTOPICKER_H_
