/*
 * Builds protocol structs for the report tests and plays the part of the message server. The
 * builders return new shared objects and mostly leave an optional field unset when its argument is
 * absent, so tests can tell "not sent" from "sent empty". A test queues answers with reply() or
 * fail(), then lets the model call send(), which records the request and uses up one answer in
 * first-in order. With hold switched on, send() returns a signal that stays silent until release()
 * delivers its answer.
 */
#ifndef QKL_TESTS_REPORTS_REPORTSTESTING_H_
#define QKL_TESTS_REPORTS_REPORTSTESTING_H_

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Signal.h"
#include "foundation/Subject.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "protocol/reports/ReportsTypes.h"
#include "reports/ReportServices.h"

// Builders of behaviour records and a scripted message server for the report model tests.
namespace qkl::testing {

using Values = std::vector<std::shared_ptr<QKLPerformanceReportValue>>;
using Subjects = std::vector<std::shared_ptr<QKLPerformanceReportSubject>>;

inline std::shared_ptr<QKLPerformanceReportValue> value(int type, int count, std::optional<std::string> icon = std::nullopt) {
  auto made = std::make_shared<QKLPerformanceReportValue>();
  // The type is stored in 8 bits, so a value above 255 wraps: 256 would become 0.
  made->setType(static_cast<uint8_t>(type));
  made->setValue(count);
  if (icon) made->setIconPresentationURL(*icon);
  return made;
}

// A subject with id `id` (8-bit when below 256, else the 64-bit id with its low byte).
inline std::shared_ptr<QKLPerformanceReportSubject> subject(int64_t id, std::optional<std::string> name, Values values = {},
                                                            Values support = {}) {
  auto made = std::make_shared<QKLPerformanceReportSubject>();
  // The short id is just the low byte: id 300 gives subjectId 44 and subjectId64 300. Subjects 44
  // and 300 therefore share a short id and differ only in the 64-bit one.
  made->setSubjectId(static_cast<uint8_t>(id & 0xFF));
  if (id > 255) made->setSubjectId64(id);
  if (name) made->setSubjectName(*name);
  // An empty list leaves the field unset, so this builder cannot make a subject whose list is
  // present but empty.
  if (!values.empty()) made->setValues(std::make_shared<Values>(std::move(values)));
  if (!support.empty()) made->setSupportValues(std::make_shared<Values>(std::move(support)));
  return made;
}

inline std::shared_ptr<QKLStudent> student(int64_t id, std::optional<std::string> name,
                                           std::optional<std::string> seat = std::nullopt) {
  auto made = std::make_shared<QKLStudent>();
  made->setStudentId(id);
  if (name) made->setStudentName(*name);
  if (seat) made->setSeatName(*seat);
  return made;
}

inline std::shared_ptr<QKLPerformanceReport> report(int64_t studentId, Subjects subjects, std::string title = "报告") {
  auto made = std::make_shared<QKLPerformanceReport>();
  // One number identifies both the report and its student; the report id keeps only 32 bits of it.
  // Id 5 gives the student name 学生5.
  made->setReportId(static_cast<int32_t>(studentId));
  made->setTitle(std::move(title));
  made->setStudent(student(studentId, "学生" + std::to_string(studentId)));
  // Set even when there are no subjects, unlike the value lists in subject().
  made->setSubjects(std::make_shared<Subjects>(std::move(subjects)));
  return made;
}

inline std::shared_ptr<QKLPerformanceReportConfig> config(Subjects subjects,
                                                          std::shared_ptr<QKLPerformanceReportValue> fallback = nullptr) {
  auto made = std::make_shared<QKLPerformanceReportConfig>();
  made->setSubjectList(std::make_shared<Subjects>(std::move(subjects)));
  // Without a fallback the default operation type stays unset instead of being set to null.
  if (fallback) made->setDefaultOperationType(fallback);
  return made;
}

inline std::shared_ptr<QKLClassInfoExtension> classInfo(int64_t id, std::string name, bool graduated = false,
                                                        std::vector<std::shared_ptr<QKLStudent>> pupils = {}) {
  auto made = std::make_shared<QKLClassInfoExtension>();
  made->setClassId(id);
  made->setClassName(std::move(name));
  made->setIsGraduate(graduated);
  // The pupil list is always present, and empty by default.
  made->setStudents(std::make_shared<std::vector<std::shared_ptr<QKLStudent>>>(std::move(pupils)));
  return made;
}

inline std::shared_ptr<QKLUserInfo> user(int32_t role, std::string nick = "王", std::optional<std::string> family = std::nullopt) {
  auto made = std::make_shared<QKLUserInfo>();
  // Every user gets id 7, so two users built here cannot be told apart by id.
  made->setUserId(7);
  made->setRole(role);
  made->setNickName(std::move(nick));
  if (family) made->setFamilyName(*family);
  return made;
}

// Answers each request with the next scripted reply (or error) and keeps the requests. A reply
// held back (`hold`) is sent by release(), so tests can overlap loads.
struct FakeServer {
  // The error decides the outcome: when it has a value the reply is ignored, otherwise the reply
  // is sent as it is, even if null.
  struct Answer {
    std::shared_ptr<ProtocolStruct> reply;
    std::optional<Error> error;
  };
  std::deque<Answer> answers;
  std::vector<std::shared_ptr<ProtocolStruct>> requests;
  // Read at the moment of each send(), so changing it affects later requests only; answers already
  // held still need release().
  bool hold = false;
  // Held answers in the order their requests were sent. Entries are not removed, so an index stays
  // valid after other entries are released.
  std::vector<std::pair<Subject<std::shared_ptr<ProtocolStruct>>, Answer>> held;

  void reply(std::shared_ptr<ProtocolStruct> r) { answers.push_back({std::move(r), std::nullopt}); }
  void fail(Error e) { answers.push_back({nullptr, std::move(e)}); }
  // Held answers may be released in any order, for example 1 before 0 to let a newer load finish
  // first. An index that was never held makes at() throw.
  void release(size_t index) {
    auto& [subject, answer] = held.at(index);
    if (answer.error) {
      subject.sendError(*answer.error);
    } else {
      subject.sendNext(answer.reply);
      subject.sendCompleted();
    }
  }

  ReportServices::ResponseSignal send(std::shared_ptr<ProtocolStruct> request) {
    // Recorded before an answer is chosen, so requests that fail or are held are kept too.
    requests.push_back(request);
    // A request with no scripted answer gets an error, so a test that forgot one sees a failure
    // instead of waiting. This error is held as well when hold is on.
    Answer answer = answers.empty() ? Answer{nullptr, Error{"test", 1, "no answer", {}}} : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (hold) {
      Subject<std::shared_ptr<ProtocolStruct>> subject;
      // The stored copy and the returned signal must refer to the same subject, because release()
      // sends through the copy.
      held.emplace_back(subject, answer);
      return subject.signal();
    }
    if (answer.error) return ReportServices::ResponseSignal::error(*answer.error);
    return ReportServices::ResponseSignal::just(answer.reply);
  }
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_REPORTS_REPORTSTESTING_H_
