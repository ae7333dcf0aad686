#ifndef QKL_COMMON_SCREENS_FILEDIALOGPHOTOPICKER_H_
#define QKL_COMMON_SCREENS_FILEDIALOGPHOTOPICKER_H_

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

 private:
  QWidget* parent_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_FILEDIALOGPHOTOPICKER_H_
