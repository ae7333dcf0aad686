#ifndef QKL_APP_COURSESETUP_H_
#define QKL_APP_COURSESETUP_H_

#include <memory>

#include "course/screens/CourseScreenServices.h"
#include "shell/QKLAutoScrollBannerModel.h"

class ClientCore;

namespace qkl {

class QKLStatisticManager;

// What the course tab uses, from the running `core` (its push manager's course counts, held
// weakly, and its role switches), the program's statistics and the shell's banners. `core`
// outlives the screens.
CourseScreenServices courseScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                          QKLAutoScrollBannerModel::Services banners);

}  // namespace qkl

#endif  // QKL_APP_COURSESETUP_H_
