#ifndef QKL_APP_CREDITSSETUP_H_
#define QKL_APP_CREDITSSETUP_H_

#include <memory>

#include "credits/screens/CreditsScreenServices.h"

class ClientCore;

namespace qkl {

class ProgramModule;

// What the credit screens use, from the running `core`, the configuration (the service's web
// host and the help page) and the browser's module. `core` outlives the screens.
CreditsScreenServices creditsScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule);

}  // namespace qkl

#endif  // QKL_APP_CREDITSSETUP_H_
