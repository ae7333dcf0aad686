// Tour entries of the account screens around sign-in: registration with its code countdown, the
// school's application, names and avatar, passwords, mobile numbers and the account list, with
// the demo configuration's service number and application name.

#include <memory>

#include "AccountTourServices.h"
#include "TourRegistry.h"
#include "account/screens/QKLBindMobileController.h"
#include "account/screens/QKLBindUserNameController.h"
#include "account/screens/QKLPersonRegisterViewController.h"
#include "account/screens/QKLSelectUserController.h"
#include "account/screens/QKLShoolRegisterViewController.h"
#include "account/screens/QKLUpdateNickNameViewController.h"
#include "account/screens/QKLUserMobileController.h"
#include "account/screens/SetPwdViewController.h"
#include "account/screens/SetUserImageViewController.h"
#include "account/screens/UpdatePwdViewController.h"
#include "account/screens/VerCodeViewController.h"
#include "platform/FakeDevicePermissions.h"
#include "ui/NavigationController.h"

namespace qkl::tour::account_tour {
namespace {

// Puts the screen in a NavigationController, which becomes the scene's root, and turns fill into
// the step run after it is shown. Callers that pass a lambda must name T, because a lambda cannot
// be deduced as std::function<void(T&)>; with T given, it converts.
template <class T>
TourScene scene(std::shared_ptr<T> screen, std::function<void(T&)> fill = nullptr) {
  auto navigation = std::make_shared<NavigationController>(screen);
  // Without fill, afterShown stays an empty std::function, so whoever runs it has to test it
  // first.
  if (!fill) return TourScene{navigation, {}};
  // Captures the screen itself, so fill gets the concrete type without a cast from the navigation
  // root, and the step keeps the screen alive as long as it exists.
  return TourScene{navigation, [screen, fill](ViewController&) { fill(*screen); }};
}

// The entry is registered during static initialization, but its lambda runs only when make is
// called, so registering does not yet build the demo session.
QKL_TOUR_ENTRY("account_person_register", [] {
  return scene<QKLPersonRegisterViewController>(std::make_shared<QKLPersonRegisterViewController>(demoAccountServices()),
                                                [](QKLPersonRegisterViewController& screen) {
                                                  screen.phoneTextField()->setTextString("13912345678");
                                                  screen.nickNameTextField()->setTextString("小明妈妈");
                                                  screen.pwdTextField()->setTextString("secret12");
                                                  // Puts the button straight into its countdown look
                                                  // with a fixed second count, so the picture does not
                                                  // depend on timing and no code has to be requested.
                                                  screen.verCodeButton()->setEnabled(false);
                                                  screen.verCodeButton()->setTitle("52秒后重发");
                                                });
});

QKL_TOUR_ENTRY("account_school_register", [] {
  return scene<QKLShoolRegisterViewController>(std::make_shared<QKLShoolRegisterViewController>(demoAccountServices()),
                                               [](QKLShoolRegisterViewController& screen) {
                                                 screen.schoolNameTextField()->setTextString("阳光实验小学");
                                                 screen.nameTextField()->setTextString("张校长");
                                                 screen.phoneTextField()->setTextString("01088886666");
                                                 // Goes through a click, as a user would, so the
                                                 // button's own handling runs in place of a state set
                                                 // from here.
                                                 screen.role1()->click();
                                               });
});

QKL_TOUR_ENTRY("account_bind_mobile", [] {
  auto screen = std::make_shared<QKLBindMobileController>(demoAccountServices());
  // Set before the screen goes into its navigation controller, so the choice is known by the time
  // the view is shown.
  screen->setShowSkipButton(true);
  return scene<QKLBindMobileController>(screen);
});

QKL_TOUR_ENTRY("account_nickname", [] {
  return scene<QKLUpdateNickNameViewController>(std::make_shared<QKLUpdateNickNameViewController>(demoAccountServices()),
                                                [](QKLUpdateNickNameViewController& screen) {
                                                  screen.nameTextField()->setTextString("王老师");
                                                });
});

QKL_TOUR_ENTRY("account_user_name", [] {
  auto screen = std::make_shared<QKLBindUserNameController>(demoAccountServices());
  // The existing user name is handed over before display; no step follows once the screen is on.
  screen->setOriginUserName("wangteacher");
  return scene<QKLBindUserNameController>(screen);
});

QKL_TOUR_ENTRY("account_avatar", [] {
  // The fake permissions object is passed in so the scene does not depend on the real device's
  // permissions.
  auto permissions = std::make_shared<FakeDevicePermissions>();
  return scene<SetUserImageViewController>(std::make_shared<SetUserImageViewController>(demoAccountServices(), nullptr, permissions));
});

QKL_TOUR_ENTRY("account_update_password", [] {
  return scene<UpdatePwdViewController>(std::make_shared<UpdatePwdViewController>(demoAccountServices()));
});

QKL_TOUR_ENTRY("account_forgot_password", [] {
  auto screen = std::make_shared<VerCodeViewController>(demoAccountServices());
  screen->setAccountName("13800000002");
  return scene<VerCodeViewController>(screen);
});

QKL_TOUR_ENTRY("account_change_mobile", [] {
  return scene<QKLUserMobileController>(std::make_shared<QKLUserMobileController>(demoAccountServices()),
                                        [](QKLUserMobileController& screen) {
                                          // Typed in after display, and only into the fields:
                                          // nothing here submits the form.
                                          screen.mobileTextField()->setTextString("13700000001");
                                          screen.codeTextField()->setTextString("385912");
                                          screen.passwordTextField()->setTextString("demo123");
                                        });
});

QKL_TOUR_ENTRY("account_select_user", [] {
  // DemoAccountSession already puts accounts 10001 and 10002 in the login history, so this entry
  // adds no data of its own.
  return scene<QKLSelectUserController>(std::make_shared<QKLSelectUserController>(demoAccountServices()));
});

QKL_TOUR_ENTRY("account_set_password_first_login", [] {
  auto screen = std::make_shared<SetPwdViewController>(demoAccountServices());
  // Selects the first-sign-in form of the screen, so it is set before the scene is built.
  screen->setIsFirstLogin(true);
  return scene<SetPwdViewController>(screen);
});

}  // namespace
}  // namespace qkl::tour::account_tour
