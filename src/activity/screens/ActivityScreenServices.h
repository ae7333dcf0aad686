#ifndef QKL_ACTIVITY_SCREENS_ACTIVITYSCREENSERVICES_H_
#define QKL_ACTIVITY_SCREENS_ACTIVITYSCREENSERVICES_H_

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "activity/ActivityServices.h"

class QKLAmusement;
class QKLClassInfo;
class QKLMember;
class QKLShare;
class QWidget;
class DraftManager;

namespace qkl {

struct FeedRowServices;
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
  // The pickers of the form's classes, pushed on its navigation stack. The class picker (every
  // role but school staff) lists the user's current classes with `selected` checked and hands the
  // checked ones to `chosen` when the user confirms. The person picker (school staff) lists the
  // school's class groups with `selected` marked (members whose userId is the class id) and hands
  // the marked members to `chosen` after each change. None: the class row opens nothing.
  std::function<std::shared_ptr<ViewController>(const std::vector<std::shared_ptr<QKLClassInfo>>& selected,
                                                std::function<void(std::vector<std::shared_ptr<QKLClassInfo>>)> chosen)>
      makeClassPicker;
  std::function<std::shared_ptr<ViewController>(const std::vector<std::shared_ptr<QKLMember>>& selected,
                                                std::function<void(std::vector<std::shared_ptr<QKLMember>>)> chosen)>
      makePersonPicker;
  // Where the detail keeps what was typed into the comment bar and not sent, per post and per
  // answered comment; none: nothing is kept.
  DraftManager* drafts = nullptr;
  // What the post rows use beyond the model's services (photo hosts, links, measuring); none:
  // what the model offers.
  std::shared_ptr<const FeedRowServices> rows;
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
