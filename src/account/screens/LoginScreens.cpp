/*
 * Registers the sign-in screens under their class names, with a copy of the services whose
 * `screens` points to this registry, so the registry must outlive the screens that use it.
 */
#include "account/screens/LoginScreens.h"

#include "account/screens/AccountServices.h"
#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/VerCodeController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerLoginScreens(ScreenRegistry& registry, const AccountServices& services) {
  AccountServices made = services;
  made.screens = &registry;
  registry.add<QKLLoginController>("QKLLoginController", made);
  registry.add<VerCodeController>("VerCodeController", made);
  registry.add<QKLRoleSelectedViewController>("QKLRoleSelectedViewController", made);
}

}  // namespace qkl
