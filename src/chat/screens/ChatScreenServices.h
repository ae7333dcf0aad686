#ifndef QKL_CHAT_SCREENS_CHATSCREENSERVICES_H_
#define QKL_CHAT_SCREENS_CHATSCREENSERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "chat/QKLGroupInfoViewModel.h"
#include "chat/SessionListServices.h"
#include "common/screens/BannerStrip.h"
#include "foundation/Signal.h"

class QWidget;

namespace qkl {

class DevicePermissions;
class PhotoPicker;
class ScreenRegistry;
class UserDefaults;
class ViewController;

// What the messages tab's screens use beyond the view model's services, filled by the app (and
// the tour and tests). A missing service leaves its part out, never a crash. Main thread only.
struct ChatScreenServices {
  SessionListServices model;
  QKLGroupInfoViewModel::Services groupInfo;
  // Where the screens of other features are made by class name; registerChatScreens() sets it.
  ScreenRegistry* screens = nullptr;
  // The banner strips; none: no banners.
  BannerStripMaker makeBanner;
  // Keeps the school-portal banners of the strip after a fetch that brought some (the staff
  // settings show and change their pictures); none: not kept.
  std::function<void(QWidget* strip)> keepPortalBanners;
  // A change of the portal's pictures (true); each fetches the banners again. None: not followed.
  std::function<Signal<bool>()> portalBannersChanged;
  // Where the feature guide remembers that it was shown; none: no guide.
  UserDefaults* userDefaults = nullptr;
  // Records the entry event of a link (the statistics' eventWithJumpUrl).
  std::function<void(const std::string& jumpUrl, const std::map<std::string, std::string>& attributes)> jumpEvent;
  // The link of a splash screen tapped during start-up, cleared as it is taken; none when none.
  std::function<std::optional<std::string>()> takeSplashJumpUrl;
  // Page events: started while the screen is shown, cancelled when it goes.
  std::function<void(const std::string& pageId)> pageEvent;
  std::function<void(const std::string& pageId)> cancelPageEvent;
  // The administrator's avatar in a group chat (a setting of the deployment); empty: the default
  // avatar.
  std::string adminAvatarURL;
  // Whether a chat picture may be opened from an address: http(s) on the image host, or a file
  // of the client's own IM media folder. None: no full picture opens.
  std::function<bool(const std::string&)> mayOpenImage;
  // Where "从相册选取" takes photos from; none: a file dialog.
  std::shared_ptr<PhotoPicker> picker;
  // The device's access answers (camera, photos); none: the Linux ones.
  std::shared_ptr<const DevicePermissions> permissions;
  // The application's name, the title when the school's name does not fit.
  std::string appName = "QKL";

  // A screen of another feature; the update page while the build has none, nullptr without a
  // registry.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
};

}  // namespace qkl

#endif  // QKL_CHAT_SCREENS_CHATSCREENSERVICES_H_
