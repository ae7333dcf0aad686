#ifndef QKL_ACCOUNT_SCREENS_ACCOUNTSERVICES_H_
#define QKL_ACCOUNT_SCREENS_ACCOUNTSERVICES_H_

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "account/QKLLoginViewModel.h"

class AccountSignIn;
class QKLConfigManager;
class QKLCookieStorage;
class QKLLoginManager;
class QKLRoleSwitchManager;
class QKLStorageManager;
class QKLThriftSession;
class QKLUserProfileManager;
class ZAVuzuv;

namespace qkl {

class FeedbackClient;
class LinkNavigator;
class NavigationController;
class ScreenRegistry;
class StatisticRecorder;
class ViewController;

// What the sign-in and account screens use, handed to each when the registry makes it. The app
// fills it from the running core; the tour and tests fill what a screen needs with fakes. A
// missing service makes the screen say that the action is unavailable, never crash.
// Main thread only.
struct AccountServices {
  QKLThriftSession* session = nullptr;
  QKLLoginManager* login = nullptr;
  QKLCookieStorage* cookies = nullptr;
  QKLUserProfileManager* profile = nullptr;
  QKLStorageManager* storage = nullptr;
  const QKLConfigManager* config = nullptr;
  QKLRoleSwitchManager* roleSwitch = nullptr;
  // The account library; its owner keeps it.
  std::weak_ptr<ZAVuzuv> accountLibrary;
  // Sign-in's first step; none: that of accountLibrary.
  std::shared_ptr<AccountSignIn> signIn;
  std::shared_ptr<FeedbackClient> feedback;
  // Cancels every message-server request in flight (before a role switch).
  std::function<void()> cancelAllRequests;
  // The statistics and the link navigator in use, asked when needed (none: nothing recorded or
  // opened).
  std::function<std::shared_ptr<StatisticRecorder>()> statistics;
  std::function<std::shared_ptr<LinkNavigator>()> navigator;
  // Where the account screens make one another; the registration functions set it.
  ScreenRegistry* screens = nullptr;

  // Whether the message-server session and the user's managers are there.
  bool hasSession() const { return session && profile && login; }
  QKLLoginViewModel::Services loginServices() const;

  void record(const std::string& eventId, const std::map<std::string, std::string>& attributes = {}) const;
  void openURL(const std::string& url) const;
  // The configured service telephone number and application name ("" when not configured).
  std::string serviceTel() const;
  std::string appName() const;

  // A new screen of `className` from `screens`; nullptr when there is none.
  std::shared_ptr<ViewController> instantiate(const std::string& className) const;
  template <typename T>
  std::shared_ptr<T> instantiate(const std::string& className) const {
    return std::dynamic_pointer_cast<T>(instantiate(className));
  }
  std::shared_ptr<NavigationController> instantiateWithNavigationBar(const std::string& className) const;
};

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_ACCOUNTSERVICES_H_
