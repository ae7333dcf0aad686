/*
 * Fills the screen registry with the activity screens, so that they and other screens can be made
 * by name. Each registration gets the same adjusted copy of the services.
 */
#include "activity/screens/ActivityScreens.h"

#include "activity/screens/ActivityScreenServices.h"
#include "activity/screens/QKLActivityController.h"
#include "activity/screens/QKLActivityEditController.h"
#include "activity/screens/QKLActivityListController.h"
#include "activity/screens/QKLActivityStatisticsController.h"
#include "activity/screens/QKLInviteController.h"
#include "ui/ScreenRegistry.h"

namespace qkl {

void registerActivityScreens(ScreenRegistry& registry, const ActivityScreenServices& services) {
  // The caller's services stay untouched. `screens` must be set before the first add, or a screen
  // could not open another one through instantiate.
  ActivityScreenServices made = services;
  made.screens = &registry;
  registry.add<QKLActivityListController>("QKLActivityListController", made);
  registry.add<QKLActivityController>("QKLActivityController", made);
  registry.add<QKLActivityEditController>("QKLActivityEditController", made);
  registry.add<QKLInviteController>("QKLInviteController", made);
  registry.add<QKLActivityStatisticsController>("QKLActivityStatisticsController", made);
  registry.add<QKLActivityStatisticsDetailController>("ActivityStatisticsDetail", made);
}

}  // namespace qkl
