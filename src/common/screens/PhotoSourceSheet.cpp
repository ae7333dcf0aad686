/*
 * Offers the photo sources in an action sheet and turns the files picked from the library into
 * images. The library path runs from the permission check through the picker to a callback that
 * decodes each file, reports the unreadable ones and hands over the rest. The presenter is held
 * weakly throughout, since it may close while a sheet or picker is open.
 */
#include "common/screens/PhotoSourceSheet.h"

#include "common/screens/PickedPhoto.h"
#include "foundation/Log.h"
#include "ui/AlertController.h"
#include "ui/ViewController.h"

namespace qkl {

PhotoSourceSheet::PhotoSourceSheet(PhotoPicker& picker, std::shared_ptr<const QNSystemLimitsHelper> limits)
    : picker_(picker), limits_(std::move(limits)) {}

void PhotoSourceSheet::offer(ViewController& presenter, int64_t room, Picked picked) {
  auto sheet = AlertController::alertController("", "", AlertControllerStyle::kActionSheet);
  std::weak_ptr<ViewController> weak = presenter.weak_from_this();
  // The actions hold a bare `this`, so this object must outlive the sheet.
  sheet->addAction({kCameraTitle, AlertActionStyle::kDefault, [this] { takePhoto(); }});
  sheet->addAction({kLibraryTitle, AlertActionStyle::kDefault, [this, weak, room, picked] {
                      if (auto screen = weak.lock()) chooseFromLibrary(*screen, room, picked);
                    }});
  sheet->addAction({"取消", AlertActionStyle::kCancel, {}});
  presenter.presentViewController(sheet, true);
}

void PhotoSourceSheet::takePhoto() {
  bool allowed = false;
  limits_->canAccessAssetCamera(&allowed);
  // A desktop has no camera to open: the check has told the user so.
  if (allowed) QKL_LOG_INFO("camera allowed but none to open on this device");
}

void PhotoSourceSheet::chooseFromLibrary(ViewController& presenter, int64_t room, Picked picked) {
  bool allowed = true;
  limits_->canAccessAssetLibrary(&allowed);
  // With no room left the picker does not open and `picked` is not called.
  if (!allowed || room <= 0) return;
  std::weak_ptr<ViewController> weak = presenter.weak_from_this();
  // Nothing here captures `this`, so the callback does not depend on this object still existing.
  picker_.pickPhotos(room, [weak, room, picked](std::vector<std::filesystem::path> files) {
    std::vector<Image> images;
    std::string unreadable;
    for (const auto& file : files) {
      // Only decoded images use up room: with room 2 and files bad, A, B, both A and B are taken.
      // Files after the limit are neither read nor named.
      if (static_cast<int64_t>(images.size()) >= room) break;
      const QImage image = readPickedPhoto(file);
      if (image.isNull()) {
        unreadable += "\n" + file.filename().string();
        continue;
      }
      images.push_back(Image::fromImage(image));
    }
    if (!unreadable.empty()) {
      if (auto screen = weak.lock()) {
        auto alert = AlertController::alertController("提示", kUnreadableMessage + unreadable, AlertControllerStyle::kAlert);
        alert->addAction({"确定", AlertActionStyle::kCancel, {}});
        screen->presentViewController(alert, true);
      }
    }
    // Runs even when the presenter is gone or no file was readable, so the receiver must accept an
    // empty list.
    if (picked) picked(std::move(images));
  });
}

}  // namespace qkl
