#ifndef QKL_REPORTS_BEHAVIOURSUBJECTS_H_
#define QKL_REPORTS_BEHAVIOURSUBJECTS_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "protocol/reports/ReportsTypes.h"
#include "reports/ReportServices.h"

class QKLStudent;

namespace qkl {

// Sets the presentation icon of each of the subject's values (not its supported values) from
// `icons` under the subject's compatible id and the value's type; none when nothing is there.
void setPresentationImage(QKLPerformanceReportSubject& subject, const ReportServices::PresentationIcons& icons);

// Completes the subject from every class of `configs` (in map order) that configures it: a
// missing name from the first such class, the icons from `icons`. A subject that no class
// configures keeps the icons it arrived with.
void replenishInfo(QKLPerformanceReportSubject& subject, const ReportServices::BehaviourConfig* configs,
                   const ReportServices::PresentationIcons& icons);

// Brings a report into the shape of its class's configured subjects (an absent configuration
// has none). A report that holds every configured subject loses the others and keeps its own
// order; any other is rebuilt in the configuration's order, an empty subject (keeping the 64-bit
// id) standing in for each one it lacks. The pupil is replaced by the class list's record when
// `studentWithId` knows it. Then every subject is completed (replenishInfo).
void normaliseReport(QKLPerformanceReport& report, const QKLPerformanceReportConfig* config,
                     const std::function<std::shared_ptr<QKLStudent>(int64_t)>& studentWithId,
                     const ReportServices::BehaviourConfig* configs, const ReportServices::PresentationIcons& icons);

}  // namespace qkl

#endif  // QKL_REPORTS_BEHAVIOURSUBJECTS_H_
