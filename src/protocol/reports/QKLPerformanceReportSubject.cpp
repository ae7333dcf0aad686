#include "protocol/reports/ReportsTypes.h"

int64_t QKLPerformanceReportSubject::compatibleSubjectId() const {
  return subjectId64() >= 1 ? subjectId64() : static_cast<int64_t>(subjectId());
}

std::shared_ptr<QKLPerformanceReportSubject> QKLPerformanceReportSubject::copy() const {
  // Services that read only the 8-bit id still get one, but the 64-bit id is what identifies
  // the subject once it is above 255: dropping it would turn 300 into 44.
  auto made = std::make_shared<QKLPerformanceReportSubject>(qkl::kNoDefaults);
  made->setSubjectId(static_cast<uint8_t>(compatibleSubjectId() & 0xFF));
  if (valuesIsSet()) made->setValues(values());
  if (supportValuesIsSet()) made->setSupportValues(supportValues());
  if (subjectName()) made->setSubjectName(subjectName());
  made->setSubjectId64(subjectId64() >= 1 ? subjectId64() : 0);
  return made;
}

std::shared_ptr<QKLPerformanceReportValue> QKLPerformanceReportValue::copy() const {
  auto made = std::make_shared<QKLPerformanceReportValue>(qkl::kNoDefaults);
  made->setType(type());
  if (valueIsSet()) made->setValue(value());
  if (iconOperationURL()) made->setIconOperationURL(iconOperationURL());
  if (iconPresentationURL()) made->setIconPresentationURL(iconPresentationURL());
  return made;
}
