#ifndef QKL_APP_HOMEWORKSETUP_H_
#define QKL_APP_HOMEWORKSETUP_H_

#include <memory>

#include "homework/screens/HomeworkScreenServices.h"

class ClientCore;

namespace qkl {

class ProgramModule;

// What the homework screens use, from the running `core` and the browser module. `core` outlives
// the screens.
HomeworkScreenServices homeworkScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule);

}  // namespace qkl

#endif  // QKL_APP_HOMEWORKSETUP_H_
