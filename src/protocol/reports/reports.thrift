// Behaviour reports and their configuration, exams and score summaries, and
// the school's usage statistics of homework and behaviour recording.
// The statistics messages spell "Behavior" without a u.

include "../common/common.thrift"
include "../accounts/accounts.thrift"

namespace cocoa QKL

// ---------------------------------------------------------------------------
// Behaviour report records

// type is held unsigned (0 to 255).
struct PerformanceReportValue {
  1: required byte type,
  2: optional i32 value,
  3: optional string iconOperationURL,
  4: optional string iconPresentationURL,
}

// A subject is identified by subjectId64 when it is positive, else by the
// 8-bit subjectId.
struct PerformanceReportSubject {
  1: required byte subjectId,
  2: optional list<PerformanceReportValue> values,
  3: optional list<PerformanceReportValue> supportValues,
  4: optional string subjectName,
  5: optional i64 subjectId64,
}

struct PerformanceReportComment {
  1: optional accounts.UserInfo createrInfo,
  2: required string content,
  3: optional i64 recordId,
  4: optional string date,
  5: optional i64 timestamp,
}

struct PerformanceReport {
  1: required i32 reportId,
  2: required string title,
  3: required i64 createTime,
  4: required accounts.Student student,
  5: required list<PerformanceReportSubject> subjects,
  6: optional string comments,
  7: optional list<PerformanceReportComment> teacherComments,
  8: optional i32 commentNumber,
}

struct PerformanceReportRecord {
  1: required PerformanceReportValue reportValue,
  2: required byte subjectId,
  3: required i64 studentId,
  4: optional i64 subjectId64,
}

struct PerformanceReportConfig {
  1: required list<PerformanceReportSubject> subjectList,
  2: optional PerformanceReportValue defaultOperationType,
}

struct Record {
  1: required i64 recordId,
  2: optional i64 createTime,
  3: optional accounts.ClassInfo classInfo,
  4: optional i64 recordNum,
  5: optional list<PerformanceReportRecord> performanceReportRecords,
  6: optional map<i64, string> comments,
}

// ---------------------------------------------------------------------------
// Score summaries

struct ExamConfig {
  1: required i64 actionId,
  2: required string value,
}

struct ExamIdToData {
  1: required i64 actionId,
  2: required i32 data,
  3: optional string strData,
}

struct ExamInfo {
  1: required i64 examId,
  2: required string examName,
  3: required i64 createTime,
  4: required list<ExamIdToData> infolist,
  5: optional bool isShow,
}

// ---------------------------------------------------------------------------
// Charts and usage counts; every count travels as decimal text

struct ColumnData {
  1: required list<double> data,
  2: optional string title,
}

struct Chart {
  1: required list<string> xLabels,
  2: optional string title,
  3: optional ColumnData data1,
  4: optional ColumnData data2,
}

struct HomeworkCountTeacherItem {
  1: required string teacherName,
  2: required string homeworkCount,
}

struct HomeworkCountListItem {
  1: required i64 classId,
  2: required string className,
  3: required string homeworkCount,
}

struct HomeworkCount {
  1: required string time,
  2: required string classCount,
  3: required string teacherCount,
  4: required string homeworkCount,
  5: required Chart classChart,
  6: required Chart teacherChart,
  7: required Chart homeworkChart,
  8: required list<HomeworkCountTeacherItem> topList,
  9: optional string topListTitle,
}

// The count of days is named homeworkCount here as well.
struct BehaviorCountTeacherItem {
  1: required string teacherName,
  2: required string homeworkCount,
}

struct BehaviorCountListItem {
  1: required i64 classId,
  2: required string className,
  3: required string behaviorCount,
}

// No homework figure and no third chart: ids from classChart on are lower
// than in HomeworkCount.
struct BehaviorCount {
  1: required string time,
  2: required string classCount,
  3: required string teacherCount,
  4: required Chart classChart,
  5: required Chart teacherChart,
  6: required list<BehaviorCountTeacherItem> topList,
  7: optional string topListTitle,
}

// ---------------------------------------------------------------------------
// Exam results

struct SubjectInfo {
  1: required string subjectName,
  2: required i64 score,
  3: required i64 maxScore,
  4: required i64 minScore,
  5: required i64 avgScore,
  6: required i64 totalScore,
  7: required i64 rank,
  8: optional string score_dot,
  9: optional string maxScore_dot,
  10: optional string minScore_dot,
  11: optional string avgScore_dot,
  12: optional string totalScore_dot,
}

struct ExamSubjectInfo {
  1: required i64 subjectId,
  2: required string subjectName,
  3: required i64 max,
  4: required i64 min,
  5: required i64 avg,
}

struct StudentInfo {
  1: optional i64 userId,
  2: required string account,
  3: required i64 classId,
  4: required string studentId,
  5: required string name,
}

struct StudentExamInfo {
  1: optional i64 userId,
  2: required string account,
  3: optional string name,
  4: required i64 examId,
  5: required map<i64, i64> mapScore,
  6: optional map<i64, i64> mapRank,
  7: required i64 totalScore,
  8: optional i64 totalRank,
}

struct HistoryTotalRank {
  1: required string examName,
  2: required i64 rank,
}

struct HistorySubjectChange {
  1: required string subjectName,
  2: required i64 forward,
}

struct Top3Award {
  1: required string name,
  2: required i64 score,
  3: required string avatar,
  4: optional string score_dot,
}

struct TeacherExamInfo {
  1: required i64 examId,
  2: required string examName,
  3: required string url,
  4: required list<accounts.ClassInfo> classList,
  5: required bool isSend,
  6: required i64 status,
  7: required i64 time,
  8: required accounts.UserInfo author,
}

struct TeacherSubjectInfo {
  1: required i64 subjectId,
  2: required string subjectName,
}

// ---------------------------------------------------------------------------
// Behaviour report messages

struct GetPerformanceReportReq {
  1: optional i64 classId,
  2: optional byte subjectId,
  3: optional common.CommonPageContext context,
}

// privilegeStatus: 1 service not opened (reports hidden), 2 show the tip.
struct GetPerformanceReportRsp {
  1: required list<PerformanceReport> reports,
  2: optional common.CommonPageContext context,
  3: optional bool hasMore,
  4: optional i32 privilegeStatus,
  5: optional string buyUrl,
  6: optional accounts.Tip tip,
}

struct RecordPerformanceReportReq {
  1: required list<PerformanceReportRecord> records,
  2: optional map<i64, string> comments,
  3: optional i64 insteadOfUserId,
}

struct RecordPerformanceReportRsp {
  1: optional string reserve,
}

struct GetPerformanceReportByPageReq {
  1: required i64 page,
  2: required i64 pageSize,
  3: optional i64 insteadOfUserId,
  4: optional i64 studentId,
  5: optional i64 startTime,
  6: optional i64 endTime,
}

struct GetPerformanceReportByPageRsp {
  1: required list<PerformanceReport> reports,
  2: optional i64 page,
  3: optional i64 pageSize,
  4: optional i64 totalCount,
  5: optional list<PerformanceReportComment> comments,
  6: optional i32 privilegeStatus,
  7: optional accounts.Tip tip,
}

struct GetPerformanceMaxPageReq {
  1: required i64 pageSize,
  2: optional i64 insteadOfUserId,
}

struct GetPerformanceMaxPageRsp {
  1: required i64 maxPage,
}

struct RecordPerformanceCommentReq {
  1: required i64 studentId,
  2: required string comment,
}

struct RecordPerformanceCommentRsp {
}

struct GetAllPerformanceReportLogReq {
  1: required i64 teacherId,
  2: required i64 startTime,
  3: required i64 endTime,
  4: required i64 page,
  5: required i64 pageSize,
}

struct GetAllPerformanceReportLogRsp {
  1: required list<Record> records,
  2: optional i64 page,
  3: optional i64 pageSize,
  4: optional i64 totalCount,
}

struct GetSinglePerformanceReportLogReq {
  1: required i64 recordId,
}

// reports holds records here, not reports.
struct GetSinglePerformanceReportLogRsp {
  1: required list<PerformanceReportRecord> reports,
  2: optional map<i64, string> comments,
  3: optional list<accounts.Student> students,
}

struct ModifyPerformanceReportRecordReq {
  1: required Record record,
}

struct ModifyPerformanceReportRecordRsp {
  1: required bool ok,
}

struct DeletePerformanceReportCommentReq {
  1: required i64 recordId,
  2: required i64 studentId,
  3: required i64 createrId,
}

struct DeletePerformanceReportCommentRsp {
  1: required bool ok,
}

// ---------------------------------------------------------------------------
// Behaviour configuration messages

struct GetPerformanceReportConfigReq {
  1: optional string reserve,
  2: optional i64 insteadOfUserId,
}

// Keyed by class id.
struct GetPerformanceReportConfigRsp {
  1: required map<i64, PerformanceReportConfig> behaviorConfigs,
}

struct SetPerformanceReportConfigJsonReq {
  1: required string newConfig,
  2: required i64 classId,
  3: optional i64 insteadOfUserId,
}

struct SetPerformanceReportConfigJsonRsp {
  1: optional string reserve,
}

struct GetPerformanceReportConfigJsonReq {
  1: required i64 classId,
  2: optional i64 insteadOfUserId,
}

struct GetPerformanceReportConfigJsonRsp {
  1: required string config,
}

struct GetPerformanceReportConfigSubjectIdReq {
  1: required i64 classId,
  2: optional string subjectName,
  3: optional i64 insteadOfUserId,
  4: optional bool reqSeed,
}

struct GetPerformanceReportConfigSubjectIdRsp {
  1: required i64 subjectId,
}

// ---------------------------------------------------------------------------
// Exam messages

struct GetExamTotalInfoReq {
  1: required i64 examId,
}

struct GetExamTotalInfoRsp {
  1: required string userName,
  2: required string className,
  3: required string examName,
  4: required i64 totalScore,
  5: required i64 rank,
  6: required i64 avgScore,
  7: required i64 maxScore,
  8: optional i64 number,
  9: optional map<i64, Top3Award> top3,
  10: optional string totalScore_dot,
  11: optional string avgScore_dot,
  12: optional string maxScore_dot,
}

struct GetExamDetailReq {
  1: required i64 examId,
}

struct GetExamDetailRsp {
  1: required string userName,
  2: required string examName,
  3: required list<SubjectInfo> subjetInfo,
}

struct GetExamTrendReq {
  1: required i64 examId,
}

struct GetExamTrendRsp {
  1: required string userName,
  2: required list<HistoryTotalRank> historyRank,
  3: required list<HistorySubjectChange> subjectChange,
  4: required i64 totalRank,
}

struct GetExamConfigReq {
  1: optional string reserve,
}

struct GetExamConfigRsp {
  1: required list<ExamConfig> examConfig,
}

struct GetExamSumReq {
  1: optional common.CommonPageContext context,
}

struct GetExamSumRsp {
  1: required list<ExamInfo> examInfo,
  2: required common.CommonPageContext context,
  3: required bool hasMore,
}

struct CreateExamConfigReq {
  1: required string examUuId,
  2: required string examName,
  3: required i64 examTime,
  4: required list<i64> classList,
  5: required list<i64> subjectList,
}

struct CreateExamConfigRsp {
  1: required i64 examId,
  2: required string xlsUrl,
}

struct OverViewExamReq {
  1: required i64 examId,
}

// classList and subjectList are maps here, lists in CreateExamConfigReq.
struct OverViewExamRsp {
  1: required i64 examId,
  2: required string examName,
  3: required i64 examTime,
  4: required map<i64, string> classList,
  5: required map<i64, string> subjectList,
}

// ---------------------------------------------------------------------------
// Usage statistics messages

struct GetHomeworkCountReq {
  1: optional string reserve,
}

struct GetHomeworkCountRsp {
  1: required HomeworkCount homeworkCount,
}

struct GetHomeworkCountListReq {
  1: optional string reserve,
}

struct GetHomeworkCountListRsp {
  1: required list<HomeworkCountListItem> homeworkCountList,
}

struct GetBehaviorCountReq {
  1: optional string reserve,
}

struct GetBehaviorCountRsp {
  1: required BehaviorCount behaviorCount,
}

struct GetBehaviorCountListReq {
  1: optional string reserve,
}

struct GetBehaviorCountListRsp {
  1: required list<BehaviorCountListItem> behaviorCountList,
}

// ---------------------------------------------------------------------------
// Exam management messages

struct ImpExamScoreReq {
  1: required i64 examId,
  2: required string examName,
  3: required map<i64, string> classList,
  4: required map<i64, string> subjectList,
  5: required list<StudentExamInfo> studentList,
}

struct ImpExamScoreRsp {
  1: required bool ok,
}

struct SendExamScoreReportReq {
  1: required string examUuId,
  2: required i64 action,
  3: optional i64 accountId,
  4: optional i64 schoolId,
}

struct SendExamScoreReportRsp {
  1: required bool ok,
  2: optional string creditText,
}

struct SearchExamDetailChartReq {
  1: optional i64 examTime,
  2: required i64 classId,
  3: required string className,
  4: required i64 examId,
  5: required string examName,
}

struct SearchExamDetailChartRsp {
  1: required i64 studentNumber,
  2: required i64 examClassStuNumber,
  3: required i64 examTotalStuNumber,
  4: required map<i64, StudentExamInfo> students,
  5: required map<i64, ExamSubjectInfo> subjects,
  6: required i64 minscore,
  7: required i64 maxscore,
  8: required i64 avgscore,
  9: optional map<i64, string> subMap,
}

struct GetExamListReq {
  1: required i64 pageindex,
  2: required i64 number,
}

struct GetExamListRsp {
  1: required list<TeacherExamInfo> examList,
  2: required i64 examNumber,
}

struct GetTeacherClassListReq {
}

struct GetTeacherClassListRsp {
  1: required list<accounts.ClassInfo> classList,
}

struct GetSubjectListReq {
}

struct GetSubjectListRsp {
  1: required list<TeacherSubjectInfo> subjectList,
}

struct DeleteExamReq {
  1: required string examUuId,
  2: required i64 deleterUserId,
}

struct DeleteExamRsp {
  1: required bool ok,
}

// Travels under the request name "SendExamReportReq": the upper-case "XJ"
// after the prefix falls away.
struct XJSendExamReportReq {
  1: required string url,
}

struct XJSendExamReportRsp {
  1: required bool state,
}
