#ifndef QKL_APP_CIRCLESETUP_H_
#define QKL_APP_CIRCLESETUP_H_

#include <memory>

#include "circle/screens/CircleScreenServices.h"

class ClientCore;

namespace qkl {

class QKLStatisticManager;

// What the class circle's screens use, from the running `core` (which outlives the screens).
CircleScreenServices circleScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics);

}  // namespace qkl

#endif  // QKL_APP_CIRCLESETUP_H_
