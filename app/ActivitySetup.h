#ifndef QKL_APP_ACTIVITYSETUP_H_
#define QKL_APP_ACTIVITYSETUP_H_

#include <memory>

#include "activity/screens/ActivityScreenServices.h"

class ClientCore;

namespace qkl {

class QKLStatisticManager;
class UserDefaults;

// What the activity screens use, from the running `core` (its broadcaster, placeholder feeds,
// classes and the school's receiver list), the program's statistics and user defaults. `core`,
// `statistics` and `defaults` outlive the screens.
ActivityScreenServices activityScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                              UserDefaults* defaults);

}  // namespace qkl

#endif  // QKL_APP_ACTIVITYSETUP_H_
