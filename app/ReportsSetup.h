#ifndef QKL_APP_REPORTSSETUP_H_
#define QKL_APP_REPORTSSETUP_H_

#include <memory>
#include <optional>
#include <string>

#include "reports/screens/ReportScreenServices.h"

class ClientCore;

namespace qkl {

class ProgramModule;

// The https base of the score report pages: the configuration's "ScoreReportHost"; none when it
// is missing or not a text (the report pages do not open then).
std::optional<std::string> scoreReportHost();

// The report screens' services over the running core: the message server, the profile's class
// list, behaviour and score configurations, the core's record announcer, the push manager's
// count keys, the in-app browser and the page events.
ReportScreenServices reportScreenServices(ClientCore& core, std::shared_ptr<ProgramModule> webModule);

}  // namespace qkl

#endif  // QKL_APP_REPORTSSETUP_H_
