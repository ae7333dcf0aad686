/*
 * Wires the profile feature into the app's screen registry. registerProfileScreens builds one
 * ProfileScreenUI, puts it into a copy of the view model services and lets each registered factory
 * capture that copy, so all screens made here share the same window side while each instantiation
 * gets a fresh view model or controller. The tab factories depend on the "Table" storyboard, which
 * is registered first.
 */
#include "profile/screens/ProfileScreens.h"

#include "common/screens/LayoutController.h"
#include "common/screens/QKLBaseImage1Cell.h"
#include "common/screens/QKLBaseImage2Cell.h"
#include "common/screens/QKLBaseImage3Cell.h"
#include "common/screens/QKLBaseImage4Cell.h"
#include "common/screens/QKLBaseValue1Cell.h"
#include "common/screens/QKLBaseValue2Cell.h"
#include "common/screens/QKLIconValue1Cell.h"
#include "profile/QKLUserProfileForVisitorModel.h"
#include "profile/QKLUserProfileViewModel.h"
#include "profile/screens/ProfileScreenUI.h"
#include "profile/screens/QKLFeedbackViewController.h"
#include "profile/screens/QKLIcon2Value1Cell.h"
#include "profile/screens/SystemAboutViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

// The identifiers are the names by which rows ask for their cells. ProfileScreenUI::fillCell has a
// branch for each class listed; a class added only here would appear without title or icon.
void registerTableStoryboard() {
  LayoutController::registerStoryboard(
      "Table", {LayoutController::cell<QKLBaseImage1Cell>("QKLBaseImage1Cell"),
                LayoutController::cell<QKLBaseImage2Cell>("QKLBaseImage2Cell"),
                LayoutController::cell<QKLBaseImage3Cell>("QKLBaseImage3Cell"),
                LayoutController::cell<QKLBaseImage4Cell>("QKLBaseImage4Cell"),
                LayoutController::cell<QKLBaseValue1Cell>("QKLBaseValue1Cell"),
                LayoutController::cell<QKLBaseValue2Cell>("QKLBaseValue2Cell"),
                LayoutController::cell<QKLIconValue1Cell>("QKLIconValue1Cell"),
                LayoutController::cell<QKLIcon2Value1Cell>("QKLIcon2Value1Cell")});
}

void registerProfileScreens(ScreenRegistry& registry, ProfileScreenServices services) {
  registerTableStoryboard();
  // Only the address is kept, so the registry must outlive the ProfileScreenUI. This has to be set
  // before `services` is copied into it below.
  services.screens = &registry;
  // The window's side holds no view model services of its own: nothing refers back to it.
  services.profile.ui = nullptr;
  // The order matters: the copy given to ProfileScreenUI has a null `ui`, while `profile` gets the
  // new object. Otherwise the object could hold a shared pointer to a ProfileUI inside its own
  // services.
  ProfileServices profile = services.profile;
  profile.ui = std::make_shared<ProfileScreenUI>(services);

  registry.add(QKLUserProfileViewModel::kClassName, [profile]() -> std::shared_ptr<ViewController> {
    return LayoutController::instantiateWithStoryboardName("Table", std::make_shared<QKLUserProfileViewModel>(profile));
  });
  registry.add(QKLUserProfileForVisitorModel::kClassName, [profile]() -> std::shared_ptr<ViewController> {
    return LayoutController::instantiateWithStoryboardName("Table",
                                                           std::make_shared<QKLUserProfileForVisitorModel>(profile));
  });
  registry.add("QKLFeedbackViewController", [profile]() -> std::shared_ptr<ViewController> {
    return std::make_shared<QKLFeedbackViewController>(profile);
  });
  registry.add("SystemAboutViewController", [profile]() -> std::shared_ptr<ViewController> {
    // The app name is read each time the page is made, not at registration.
    return std::make_shared<SystemAboutViewController>(profile.appName());
  });
}

}  // namespace qkl
