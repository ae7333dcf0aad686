#ifndef QKL_APP_REPORTSSETUP_H_
#define QKL_APP_REPORTSSETUP_H_

#include <memory>

#include "reports/screens/ReportScreenServices.h"

class ClientCore;

namespace qkl {

class ProgramModule;

// The behaviour screens' services over the running core: the message server, the profile's
// class list and behaviour configuration, the core's record announcer and the push manager's
// count keys.
ReportScreenServices reportScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule);

}  // namespace qkl

#endif  // QKL_APP_REPORTSSETUP_H_
