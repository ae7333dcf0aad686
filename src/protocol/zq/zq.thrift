// The homework-review service: tutors, subjects, the account's standing in the service, paging,
// reviewed homework with its photographed papers and marks, learning analyses, and the requests
// and replies that carry them.
//
// Field ids, types and required marks are the service's wire format: keep them exactly. Note the
// narrow and wide integers (`state` and `isFeedback` of CheckMark are i16, the sizes of Paper are
// i64), the two `refuseReasons` (texts in GetHomeworkDetailRsp, Reason records in GetPaperRsp) and
// the ids of `hasMore` and `page`, which differ between the two list replies.

namespace cocoa ZQ

// ---------------------------------------------------------------------------------------------
// Tutors, subjects, service status, coupons and paging

// A tutor. Readers show no tutor when `teacherId` is below 1. `gender`: 0 not stated, 1 male,
// 2 female.
struct TeacherInfo {
  1: optional i64 teacherId
  2: optional string name
  3: optional string avatarURL
  4: optional string schoolName
  5: optional i32 teachingAge
  6: optional i32 gender
  7: optional string teachMajor
  8: optional i32 creditPoint
  9: optional i32 questionCount
  10: optional i32 checkCount
  11: optional string introduction
}

// The author of a comment on a tutor.
struct StudentInfo {
  1: optional string name
  2: optional string avatarURL
  3: optional string remark
}

// `createTime` is in whole seconds since 1970.
struct Comment {
  1: required StudentInfo creator
  2: optional string content
  3: optional i64 createTime
}

// `subjectId` 0 names no subject.
struct SubjectInfo {
  1: required i64 subjectId
  2: optional string name
}

// A trial coupon offered to an account without a valid service.
struct Coupon {
  1: required i64 endTime
  2: required i32 leftExperienceTimes
  3: required i32 leftDays
}

// `state`: 2 valid, 4 valid but expiring soon, 1 a trial is offered, 0 and 3 no service.
struct ServiceStatus {
  1: required i32 state
  2: optional string msg
  3: optional string operationString
  4: optional Coupon coupon
  5: optional string jumpUrl
  6: optional i64 zorvanId
}

// Page cursor of the paged lists; the client sends back the one it received, unchanged.
struct PageData {
  1: required i32 number
  2: optional i32 size
}

// ---------------------------------------------------------------------------------------------
// Homework, papers, marks and analyses

// A position on a photo as fractions of its width and height, from its top-left corner.
struct Point {
  1: optional double x
  2: optional double y
}

// One mark of the tutor on a photographed page. `state`: 0 none, 1 judgement open to appeal,
// 2 wrong answer with an explanation, 3 complaint, 4 voice comment, 5 text comment, 6 selected for
// an appeal (set by the client only). `isFeedback` above 0 once the parent gave feedback on it.
struct CheckMark {
  1: optional i64 markId
  2: required i64 seqId
  3: required Point position
  4: optional i16 state
  5: optional string audioURL
  6: optional string content
  7: optional string tag
  8: optional string imageURL
  9: optional i32 width
  10: optional i32 height
  11: optional i16 isFeedback
}

// One photographed page of a homework; only the proportion of `width` to `height` matters.
struct Paper {
  1: optional i64 paperId
  2: optional i32 seq
  3: optional string imageURL
  4: optional list<CheckMark> markList
  5: optional i64 width
  6: optional i64 height
}

// One homework submitted for review. `state` is the review state, 0 to 9.
struct Homework {
  1: required i64 homeworkId
  2: required SubjectInfo subject
  3: optional i32 state
  4: optional i64 createTime
  5: optional TeacherInfo teacher
  6: optional string memo
  7: optional i32 rightCount
  8: optional i32 wrongCount
  9: optional string rightRatio
  10: optional string level
  11: optional string comment
  12: optional string audioURL
  13: optional list<string> photoList
  14: optional string progress
}

struct LearningAnalysis {
  1: required i64 analysisId
  2: optional string title
  3: optional i64 createTime
  4: optional bool hasRead
}

// One titled section of a learning analysis.
struct AnalysisInfo {
  1: optional string title
  2: optional string content
}

// A reason offered for feedback on the explanation of a mark.
struct Reason {
  1: required i32 reasonId
  2: optional string content
}

// ---------------------------------------------------------------------------------------------
// Submission, lists, analyses and tutor profile

struct GetReviewSubjectListReq {
}

struct GetReviewSubjectListRsp {
  1: required list<SubjectInfo> subjectList
}

struct PostHomeworkReq {
  1: required list<string> photoList
  2: required i64 subjectId
  3: optional string text
}

struct PostHomeworkRsp {
  1: optional i64 homeworkId
}

struct GetHomeworkReviewListReq {
  1: optional PageData page
}

struct GetHomeworkReviewListRsp {
  1: optional list<Homework> homeworkList
  2: optional ServiceStatus serviceStatus
  3: optional PageData page
  4: optional bool hasMore
}

struct GetLearningAnalysisListReq {
  1: optional PageData page
}

// `hasMore` and `page` swap ids compared with GetHomeworkReviewListRsp.
struct GetLearningAnalysisListRsp {
  1: optional list<LearningAnalysis> analysisList
  2: optional ServiceStatus serviceStatus
  3: optional bool hasMore
  4: optional PageData page
}

struct GetLearningAnalysisReq {
  1: optional i64 analysisId
}

struct GetLearningAnalysisRsp {
  1: optional string title
  2: optional TeacherInfo teacher
  3: optional i64 createTime
  4: optional list<AnalysisInfo> infoList
}

struct GetTeacherInfoReq {
  1: required i64 teacherId
  2: optional i32 type
}

struct GetTeacherInfoRsp {
  1: required TeacherInfo teacher
  2: optional list<Comment> commentList
}

// ---------------------------------------------------------------------------------------------
// Papers, adoption, refusal and feedback

struct GetHomeworkDetailReq {
  1: required i64 homeworkId
}

// `refuseReasons` are display texts; the chosen one goes back in RefuseAnswerReq.
struct GetHomeworkDetailRsp {
  1: required list<Paper> paperList
  2: optional i32 state
  3: optional list<string> refuseReasons
}

struct GetPaperReq {
  1: required i64 markId
}

struct GetPaperRsp {
  1: required Paper paper
  2: optional list<Reason> refuseReasons
}

// `rank` is the star rating, 1 to 5.
struct AdoptAnswerReq {
  1: required i64 homeworkId
  2: required i32 rank
  3: optional string comment
  4: optional bool iWantYou
}

struct AdoptAnswerRsp {
}

struct RefuseAnswerReq {
  1: required i64 homeworkId
  2: required string reason
}

struct RefuseAnswerRsp {
}

// Feedback on the explanation of one mark: `reasonList` holds `reasonId`s of Reason records.
struct PostPaperFeedbackReq {
  1: optional i64 homeworkId
  2: optional i64 markerId
  3: optional list<i32> reasonList
  4: optional string note
}

struct PostPaperFeedbackRsp {
}

// The parent disputes the marks whose `markId`s are in `markerList`.
struct PostAnswerFeedbackReq {
  1: optional i64 homeworkId
  2: optional list<i64> markerList
}

struct PostAnswerFeedbackRsp {
}
