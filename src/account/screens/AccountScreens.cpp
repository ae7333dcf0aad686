/*
 * Fills a screen registry with the account screens, each under a string key equal to its class
 * name. Every entry is given the same set of services, and that set points back to the registry,
 * so one screen can make another through AccountServices::instantiate().
 */
#include "account/screens/AccountScreens.h"

#include "account/screens/AccountServices.h"
#include "account/screens/QKLBindMobileController.h"
#include "account/screens/QKLBindUserNameController.h"
#include "account/screens/QKLPersonRegisterViewController.h"
#include "account/screens/QKLSelectUserController.h"
#include "account/screens/QKLShoolRegisterViewController.h"
#include "account/screens/QKLUserMobileController.h"
#include "account/screens/SetPwdViewController.h"
#include "account/screens/QKLUpdateNickNameViewController.h"
#include "account/screens/SetUserImageViewController.h"
#include "account/screens/UpdatePwdViewController.h"
#include "account/screens/VerCodeViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerAccountScreens(ScreenRegistry& registry, const AccountServices& services) {
  // Works on a copy because `services` is const: the caller's own `screens` stays as it was.
  AccountServices made = services;
  // Set before the first add(), since each entry is given `made`. Only the address is stored, so
  // the registry must outlive whatever makes screens through it.
  made.screens = &registry;
  // The compiler does not tie the key to the type: when a class is renamed, the string here and
  // those passed to instantiate() have to follow by hand.
  registry.add<QKLPersonRegisterViewController>("QKLPersonRegisterViewController", made);
  registry.add<QKLBindMobileController>("QKLBindMobileController", made);
  registry.add<UpdatePwdViewController>("UpdatePwdViewController", made);
  registry.add<VerCodeViewController>("VerCodeViewController", made);
  registry.add<QKLUpdateNickNameViewController>("QKLUpdateNickNameViewController", made);
  registry.add<QKLBindUserNameController>("QKLBindUserNameController", made);
  registry.add<SetUserImageViewController>("SetUserImageViewController", made);
  registry.add<QKLUserMobileController>("QKLUserMobileController", made);
  registry.add<QKLShoolRegisterViewController>("QKLShoolRegisterViewController", made);
  registry.add<QKLSelectUserController>("QKLSelectUserController", made);
  registry.add<SetPwdViewController>("SetPwdViewController", made);
}

}  // namespace qkl
