#ifndef QKL_REPORTS_SCREENS_REPORTSCREENS_H_
#define QKL_REPORTS_SCREENS_REPORTSCREENS_H_

namespace qkl {

class ScreenRegistry;
struct ReportScreenServices;

// Registers the report screens by class name, each made with `services` (whose `screens`
// becomes `registry`): "QKLBehaveBrowseViewController" (the route "behaviour"), the category and
// record screens behind it, "QKLReportParentController" (the route "scoreReport"), the behaviour
// and homework statistics and the statistics class list.
void registerReportScreens(ScreenRegistry& registry, const ReportScreenServices& services);

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_REPORTSCREENS_H_
