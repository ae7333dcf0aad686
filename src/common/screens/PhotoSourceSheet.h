#ifndef QKL_COMMON_SCREENS_PHOTOSOURCESHEET_H_
#define QKL_COMMON_SCREENS_PHOTOSOURCESHEET_H_

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "common/PhotoPicker.h"
#include "common/QNSystemLimitsHelper.h"
#include "ui/Image.h"

namespace qkl {

class ViewController;

// What a composer offers when its add tile is tapped: an action sheet with "拍照",
// "从手机相册选择" and "取消". Each source is checked first with the device-permission helper;
// a refused or missing source shows that helper's alert and opens nothing (a desktop has no
// camera, so "拍照" only ever tells the user so). Chosen files are read as images; files that are not pictures are left out and
// named in an alert.
// Main thread only.
class PhotoSourceSheet {
 public:
  // The images read, the first ones up to the room left.
  using Picked = std::function<void(std::vector<Image>)>;

  static constexpr const char* kCameraTitle = "拍照";
  static constexpr const char* kLibraryTitle = "从手机相册选择";
  static constexpr const char* kUnreadableMessage = "以下图片无法读取：";

  // REQUIRES: `limits` is not null.
  PhotoSourceSheet(PhotoPicker& picker, std::shared_ptr<const QNSystemLimitsHelper> limits);

  // Presents the sheet over `presenter`.
  void offer(ViewController& presenter, int64_t room, Picked picked);
  // The sheet's two entries, as a tap on them does.
  void takePhoto();
  void chooseFromLibrary(ViewController& presenter, int64_t room, Picked picked);

 private:
  PhotoPicker& picker_;
  const std::shared_ptr<const QNSystemLimitsHelper> limits_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PHOTOSOURCESHEET_H_
