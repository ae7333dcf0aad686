#ifndef QKL_PROFILE_SCREENS_PROFILESCREENSERVICES_H_
#define QKL_PROFILE_SCREENS_PROFILESCREENSERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "profile/ProfileServices.h"
#include "profile/ProfileUI.h"

namespace qkl {

class DevicePermissions;
class ImageLoader;
class PhotoPicker;
class ScreenRegistry;
class ViewController;

// What the profile screens use beyond the view models' services: where other screens come from
// (the registry, the in-app browser, the share sheet) and the device's pictures. The app fills it;
// the tour and tests fill what they need.
// Main thread only.
struct ProfileScreenServices {
  ProfileServices profile;
  // Where screens of other features are made by class name; registerProfileScreens() sets it.
  ScreenRegistry* screens = nullptr;
  // The in-app browser on a page: titled, the address not shown while loading, navigation
  // buttons hidden; `webType` names the page kind. None: pages do not open.
  std::function<std::shared_ptr<ViewController>(const std::string& url, const std::string& title, int webType)>
      makeWebBrowser;
  // The share sheet with the invitation, over the window's tab bar. None: nothing is shared.
  std::function<void(ViewController* from, const ProfileShare& share)> presentShare;
  // Sets properties by name on a screen of another feature before it is pushed ("title" is set
  // here). None: only the title.
  std::function<void(ViewController& screen, const std::map<std::string, std::string>& properties)> setProperties;
  // Where pictures come from; none: a file dialog over the screen.
  std::shared_ptr<PhotoPicker> picker;
  // The device permissions asked before pictures are taken; none: the desktop's.
  std::shared_ptr<const DevicePermissions> permissions;
  // The image loader whose disk cache is cleared; none: the shared one.
  std::shared_ptr<ImageLoader> imageLoader;
};

}  // namespace qkl

#endif  // QKL_PROFILE_SCREENS_PROFILESCREENSERVICES_H_
