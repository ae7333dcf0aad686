#include "account/screens/AccountScreens.h"

#include "account/screens/QKLBindMobileController.h"
#include "account/screens/QKLPersonRegisterViewController.h"
#include "account/screens/UpdatePwdViewController.h"
#include "account/screens/VerCodeViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerAccountScreens(ScreenRegistry& registry) {
  registry.add<QKLPersonRegisterViewController>("QKLPersonRegisterViewController");
  registry.add<QKLBindMobileController>("QKLBindMobileController");
  registry.add<UpdatePwdViewController>("UpdatePwdViewController");
  registry.add<VerCodeViewController>("VerCodeViewController");
}

}  // namespace qkl
