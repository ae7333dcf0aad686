#include "account/screens/LoginScreens.h"

#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/VerCodeController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerLoginScreens(ScreenRegistry& registry) {
  registry.add("QKLLoginController", [] { return std::make_shared<QKLLoginController>(); });
  registry.add("VerCodeController", [] { return std::make_shared<VerCodeController>(); });
  registry.add("QKLRoleSelectedViewController", [] { return std::make_shared<QKLRoleSelectedViewController>(); });
}

}  // namespace qkl
