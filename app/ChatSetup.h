#ifndef QKL_APP_CHATSETUP_H_
#define QKL_APP_CHATSETUP_H_

#include <memory>
#include <string>

#include "chat/screens/ChatScreenServices.h"
#include "shell/QKLAutoScrollBannerModel.h"

class ClientCore;

namespace qkl {

class QKLStatisticManager;
class SplashScreenManager;
class UserDefaults;

// The administrator's avatar in group chats: "IMAdminAvatarURL" of the configuration, empty
// without one.
std::string adminAvatarURL();

// What the messages tab uses, from the running `core` (its session, stores, push counts held
// weakly, chat manager, channels and role switches), the program's statistics, the splash
// manager, the user defaults and the shell's banners. `core` outlives the screens.
ChatScreenServices chatScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                      SplashScreenManager* splash, UserDefaults* defaults,
                                      QKLAutoScrollBannerModel::Services banners);

}  // namespace qkl

#endif  // QKL_APP_CHATSETUP_H_
