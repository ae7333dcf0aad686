#ifndef QKL_APP_ACCOUNTSETUP_H_
#define QKL_APP_ACCOUNTSETUP_H_

#include "account/screens/AccountServices.h"

class ClientCore;

namespace qkl {

// What the sign-in and account screens use, from the running `core` and the program's
// statistics, link navigator and feedback client. `core` outlives the screens.
AccountServices accountServices(ClientCore& core);

}  // namespace qkl

#endif  // QKL_APP_ACCOUNTSETUP_H_
