// The stand-in a web page gets when the browser's module cannot be loaded.

#include "TourRegistry.h"
#include "app/WebUnavailableController.h"
#include "shell/screens/ShellAppearance.h"
#include "ui/NavigationController.h"

namespace qkl::tour::startup_tour {
namespace {

QKL_TOUR_ENTRY("app_web_unavailable", [] {
  auto navigation = std::make_shared<NavigationController>(std::make_shared<WebUnavailableController>(
      "Cannot load library /opt/qkl/qkl_web_module.so: (libQt6WebEngineCore.so.6: cannot open shared object file: "
      "No such file or directory)"));
  applyBarLook(*navigation);
  return TourScene{navigation, {}};
});

}  // namespace
}  // namespace qkl::tour::startup_tour
