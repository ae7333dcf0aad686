#ifndef QKL_REPORTS_SCREENS_REPORTSCREENS_H_
#define QKL_REPORTS_SCREENS_REPORTSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct ReportScreenServices;

// Registers the behaviour screens by class name, each made with `services` (whose `screens`
// becomes `registry`): "QKLBehaveBrowseViewController", which the route "behaviour" opens.
void registerReportScreens(ScreenRegistry& registry, const ReportScreenServices& services);

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_REPORTSCREENS_H_
