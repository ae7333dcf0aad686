/*
 * Fits the subjects of a behaviour report to those configured for its class, then fills in names
 * and icons. normaliseReport is the entry point: it settles the list of subjects first and then
 * runs replenishInfo on each, which calls setPresentationImage. The report and its subjects are
 * changed in place, so other holders of the same objects see the result.
 */
#include "reports/BehaviourSubjects.h"

#include <algorithm>
#include <vector>

#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

namespace {

using SubjectList = std::vector<std::shared_ptr<QKLPerformanceReportSubject>>;

bool configures(const QKLPerformanceReportConfig* config, int64_t subjectId) {
  if (!config || !config->subjectList()) return false;
  return std::any_of(config->subjectList()->begin(), config->subjectList()->end(),
                     [&](const auto& s) { return s && s->compatibleSubjectId() == subjectId; });
}

// Copies ids and name but no values. The 8-bit field keeps just the low byte, so id 300 becomes 44
// there, and the 64-bit field has to carry the full number; anything below 1 is stored as 0.
std::shared_ptr<QKLPerformanceReportSubject> emptySubjectLike(const QKLPerformanceReportSubject& configured) {
  auto made = std::make_shared<QKLPerformanceReportSubject>(kNoDefaults);
  made->setSubjectId(static_cast<uint8_t>(configured.compatibleSubjectId() & 0xFF));
  made->setSubjectName(configured.subjectName());
  made->setSubjectId64(configured.subjectId64() >= 1 ? configured.subjectId64() : 0);
  return made;
}

}  // namespace

void setPresentationImage(QKLPerformanceReportSubject& subject, const ReportServices::PresentationIcons& icons) {
  if (!subject.values()) return;
  // Both levels of the icon map are keyed by decimal strings: first the subject id, then the value
  // type.
  auto entry = icons.find(std::to_string(subject.compatibleSubjectId()));
  for (const auto& value : *subject.values()) {
    if (!value) continue;
    std::optional<std::string> url;
    if (entry != icons.end()) {
      auto found = entry->second.find(std::to_string(static_cast<int>(value->type())));
      if (found != entry->second.end()) url = found->second;
    }
    if (url) {
      value->setIconPresentationURL(url);
    } else {
      // Clears an icon the value arrived with, so that no icon outlives its entry in the map.
      value->unsetIconPresentationURL();
    }
  }
}

void replenishInfo(QKLPerformanceReportSubject& subject, const ReportServices::BehaviourConfig* configs,
                   const ReportServices::PresentationIcons& icons) {
  if (!configs) return;
  const int64_t id = subject.compatibleSubjectId();
  for (const auto& [classId, config] : *configs) {
    if (!config || !config->subjectList()) continue;
    for (const auto& configured : *config->subjectList()) {
      if (!configured || configured->compatibleSubjectId() != id) continue;
      // A name already present is never overwritten, so a later class can supply one only while it
      // is still missing.
      if (!subject.subjectName() && configured->subjectName()) subject.setSubjectName(configured->subjectName());
      setPresentationImage(subject, icons);
      // Leaves this class's list at the first match; the outer loop goes on to the next class.
      break;
    }
  }
}

void normaliseReport(QKLPerformanceReport& report, const QKLPerformanceReportConfig* config,
                     const std::function<std::shared_ptr<QKLStudent>(int64_t)>& studentWithId,
                     const ReportServices::BehaviourConfig* configs, const ReportServices::PresentationIcons& icons) {
  if (studentWithId && report.student()) {
    if (auto known = studentWithId(report.student()->studentId())) report.setStudent(known);
  }
  if (!report.subjects()) report.setSubjects(std::make_shared<SubjectList>());
  SubjectList& subjects = *report.subjects();
  const SubjectList noSubjects;
  const SubjectList& configured = config && config->subjectList() ? *config->subjectList() : noSubjects;

  // With nothing configured this is true, and the branch below then removes every subject.
  const bool holdsEvery = std::all_of(configured.begin(), configured.end(), [&](const auto& c) {
    return !c || std::any_of(subjects.begin(), subjects.end(),
                             [&](const auto& s) { return s && s->compatibleSubjectId() == c->compatibleSubjectId(); });
  });
  // With 1, 2, 3 configured, a report holding 3, 1, 2, 9 becomes 3, 1, 2. One holding 3, 9 is
  // rebuilt as an empty 1, an empty 2 and its own 3.
  if (holdsEvery) {
    std::erase_if(subjects, [&](const auto& s) { return !s || !configures(config, s->compatibleSubjectId()); });
  } else {
    SubjectList rebuilt;
    rebuilt.reserve(configured.size());
    for (const auto& c : configured) {
      if (!c) continue;
      auto match = std::find_if(subjects.begin(), subjects.end(),
                                [&](const auto& s) { return s && s->compatibleSubjectId() == c->compatibleSubjectId(); });
      rebuilt.push_back(match != subjects.end() ? *match : emptySubjectLike(*c));
    }
    subjects = std::move(rebuilt);
  }
  // Neither branch leaves a null entry in the list, which this dereference relies on.
  for (const auto& subject : subjects) replenishInfo(*subject, configs, icons);
}

}  // namespace qkl
