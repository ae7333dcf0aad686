#ifndef QKL_TOOLS_DEVSERVER_REPORTS_REPORTSSERVICE_H_
#define QKL_TOOLS_DEVSERVER_REPORTS_REPORTSSERVICE_H_

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "MessageServer.h"
#include "protocol/reports/ReportsTypes.h"

namespace qkl::devserver {

// The behaviour reports of the development server, mounted on the message server: the pages of a
// class's reports ("GetPerformanceReportReq", ten a page, the offset as cursor) and the recording
// of marks ("RecordPerformanceReportReq"), and the exam summaries of the session's pupil
// ("GetExamSumReq", five a page, the offset as cursor; other roles are refused), and the usage
// statistics of behaviour and homework with their class lists (school staff only).
//
// The server decides what the client only hides, each refusal with kRefused and a Chinese
// message, storing nothing of a refused request: a teacher sees the classes he teaches, a parent
// or pupil only the own pupil's report (of the pupil's class), school staff any class of the
// school. Only a teacher records, for himself (`insteadOfUserId` absent or his own id), every
// record complete, each pupil in a class of his that is not graduated, the subject configured
// there (by `subjectId64` when set), the type among its supported values, a count of 1 to 99.
// Recorded marks add to the reports.
//
// Demo data: weeks of marks and two teacher comments per pupil; the paid service's state per
// user: parent_li (20011) not opened (1) until openService(), pupil_zhang (20021) with a tip (2).
// A test peer, never a production service. Thread-safe.
class ReportsService {
 public:
  static constexpr int32_t kRefused = 3901;
  static constexpr int kPageSize = 10;
  static constexpr int kExamPageSize = 5;
  static constexpr int kExamCount = 7;

  struct Options {
    // The base of the demo web pages ("https://127.0.0.1:8444"), for the buy and tip pages.
    std::string webBase = "https://127.0.0.1:8444";
  };

  // REQUIRES: `server` outlives the service.
  ReportsService(const MessageServer& server, Options options);

  static bool serves(const std::string& requestName);
  MessageServer::ServiceReply handle(const std::string& requestName, const std::string& body, int64_t userId);
  MessageServer::Service asService();

  // The buy page's test hook: `userId`'s paid service is open from now on.
  void openService(int64_t userId);
  // The count stored for a pupil, a subject (its compatible id) and a type of mark.
  int32_t marks(int64_t studentId, int64_t subjectId, int type) const;
  // The pupil whose scores a session reads: a parent's child, a pupil's self; none for others.
  std::optional<int64_t> pupilOfSession(int64_t userId) const;
  // The exam summaries of a pupil, newest first.
  static std::vector<std::shared_ptr<QKLExamInfo>> examsOf(int64_t pupilId);
  // The score report page's text of exam `examId` for the session of `sessionUser`: the exam's
  // name and labelled entries; false with the reason when the session has no pupil, `userId` is
  // not the one the session reads for (a pupil's own id, a parent's family id) or the exam is not
  // the pupil's.
  std::pair<bool, std::string> scoreReportText(int64_t sessionUser, int64_t userId, int64_t examId) const;
  // The same for the report page's request: the session of the message server's `token`, the
  // page's `userId` and `examId` as the page sent them (decimal texts); false with the reason for
  // an unknown token or a text that is not a whole number.
  std::pair<bool, std::string> scoreReportPage(const std::string& token, const std::string& userId,
                                               const std::string& examId) const;
  // The subject ids (8-bit, 64-bit) of the records stored last.
  std::vector<std::pair<int, int64_t>> lastRecordedSubjects() const;

 private:
  using Key = std::tuple<int64_t, int64_t, int>;  // pupil, compatible subject id, type

  MessageServer::ServiceReply reports(const QKLGetPerformanceReportReq& request, int64_t userId);
  // The four usage statistics, for school staff of this school only.
  MessageServer::ServiceReply statistics(const std::string& name, int64_t userId) const;
  MessageServer::ServiceReply examSums(const QKLGetExamSumReq& request, int64_t userId);
  MessageServer::ServiceReply record(const QKLRecordPerformanceReportReq& request, int64_t userId);
  std::shared_ptr<QKLPerformanceReport> reportFor(const QKLStudent& pupil, const QKLPerformanceReportConfig* config) const;

  const MessageServer& server_;
  const Options options_;
  mutable std::mutex mutex_;
  std::map<Key, int32_t> marks_;  // guarded by mutex_
  std::set<int64_t> opened_;      // guarded by mutex_
  std::vector<std::pair<int, int64_t>> lastRecorded_;  // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_REPORTS_REPORTSSERVICE_H_
