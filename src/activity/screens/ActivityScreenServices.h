#ifndef QKL_ACTIVITY_SCREENS_ACTIVITYSCREENSERVICES_H_
#define QKL_ACTIVITY_SCREENS_ACTIVITYSCREENSERVICES_H_

#include <functional>
#include <memory>
#include <string>

#include "activity/ActivityServices.h"

class QKLAmusement;
class QKLShare;
class QWidget;

namespace qkl {

class DevicePermissions;
class PhotoPicker;
class ScreenRegistry;
class UserDefaults;
class ViewController;

// A screen that shows or edits one activity record handed to it by its opener (the list, the
// statistics detail, the detail's edit item). Before the view loads.
class ActivityRecordHolder {
 public:
  virtual ~ActivityRecordHolder() = default;
  virtual void setActivity(std::shared_ptr<QKLAmusement> activity) = 0;
};

// What the activity screens use, handed to each when the registry makes it. A missing service
// leaves its part out (no share sheet: the share item does nothing), never a crash.
// Main thread only.
struct ActivityScreenServices {
  ActivityServices model;
  // Page timing of the statistics.
  std::function<void(const std::string& eventId)> pageEvent;
  std::function<void(const std::string& eventId)> cancelPageEvent;
  // Presents the share sheet over `host` for `item`: WeChat, moments, QQ, Qzone and, when
  // `classCircle`, the class circle first. `chosen` gets the chosen target's name ("班级圈",
  // "微信", "朋友圈", "QQ", "QQ空间"); a cancelled sheet calls nothing. The result keeps the sheet
  // alive. None: no sheet.
  std::function<std::shared_ptr<void>(std::shared_ptr<QKLShare> item, bool classCircle, QWidget* host,
                                      std::function<void(const std::string& target)> chosen)>
      presentShare;
  // The status overlay: a success or error mark with `text`; a spinner with `text` (`loading`),
  // dismissed by the next status or by `hide`.
  std::function<void(bool success, const std::string& text)> status;
  std::function<void(const std::string& text)> loading;
  std::function<void()> hideStatus;
  // The device's access answers (camera, photos); none: the Linux ones.
  std::shared_ptr<const DevicePermissions> permissions;
  // Where the user picks a cover picture; none: the file dialog.
  std::shared_ptr<PhotoPicker> photoPicker;
  // Where the one-time guides record that they were shown; none: they are never shown.
  UserDefaults* userDefaults = nullptr;
  // Where the screens make one another and the screens of other subsystems (the class circle's
  // writer); the registration sets it.
  ScreenRegistry* screens = nullptr;

  // A new screen of `className`; none when this build lacks it.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
  void showStatus(bool success, const std::string& text) const {
    if (status) status(success, text);
  }
};

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_ACTIVITYSCREENSERVICES_H_
