#include "account/screens/AccountScreens.h"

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

void registerAccountScreens(ScreenRegistry& registry) {
  registry.add<QKLPersonRegisterViewController>("QKLPersonRegisterViewController");
  registry.add<QKLBindMobileController>("QKLBindMobileController");
  registry.add<UpdatePwdViewController>("UpdatePwdViewController");
  registry.add<VerCodeViewController>("VerCodeViewController");
  registry.add<QKLUpdateNickNameViewController>("QKLUpdateNickNameViewController");
  registry.add<QKLBindUserNameController>("QKLBindUserNameController");
  registry.add<SetUserImageViewController>("SetUserImageViewController");
  registry.add<QKLUserMobileController>("QKLUserMobileController");
  registry.add<QKLShoolRegisterViewController>("QKLShoolRegisterViewController");
  registry.add<QKLSelectUserController>("QKLSelectUserController");
  registry.add<SetPwdViewController>("SetPwdViewController");
}

}  // namespace qkl
