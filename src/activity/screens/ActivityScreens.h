#ifndef QKL_ACTIVITY_SCREENS_ACTIVITYSCREENS_H_
#define QKL_ACTIVITY_SCREENS_ACTIVITYSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct ActivityScreenServices;

// Registers the activity screens by class name: the list, the detail, the edit form, the
// invitation page and the statistics list and detail, each made with `services` (whose
// `screens` becomes `registry`).
void registerActivityScreens(ScreenRegistry& registry, const ActivityScreenServices& services);

}  // namespace qkl

#endif  // QKL_ACTIVITY_SCREENS_ACTIVITYSCREENS_H_
