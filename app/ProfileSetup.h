#ifndef QKL_APP_PROFILESETUP_H_
#define QKL_APP_PROFILESETUP_H_

#include <memory>

#include "profile/screens/ProfileScreenServices.h"

class ClientCore;

namespace qkl {

class ProgramModule;

// What the profile screens use, from the running `core`, the shell's portal banners and share
// manager, and the browser's module. `core` outlives the screens.
ProfileScreenServices profileScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule);

}  // namespace qkl

#endif  // QKL_APP_PROFILESETUP_H_
