#include "account/screens/AccountScreens.h"

#include "account/screens/QKLPersonRegisterViewController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerAccountScreens(ScreenRegistry& registry) {
  registry.add<QKLPersonRegisterViewController>("QKLPersonRegisterViewController");
}

}  // namespace qkl
