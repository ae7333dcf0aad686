// Homework, class notices, school notices, the unified notice list, e-mail, the system notice,
// receiver lists, confirmation actions and attachments of the main protocol.
//
// Field ids, types and required marks are the service's wire format: keep them exactly, gaps and
// odd names included (`Ids` of PostSchoolNoticeReq, `homeWorkId`, `feedBackList`). Records that the
// client never sends or reads are still part of that format. Fields documented as enumerations
// (`type` and `state` of Homework, `state` of NoticeFeed and SchoolNoticeFeed, `noticeType`,
// `actionType`) travel as i32 and are archived as plain integers, so they are declared as i32.

namespace cocoa QKL

include "../common/common.thrift"
include "../accounts/accounts.thrift"

// ---------------------------------------------------------------------------------------------
// Attachments

// A file attached to a homework or a notice. Rows show `name` and open `webUrl`; the field names
// are also keys of archived rows in the per-user store.
struct Attachment {
  1: required i64 attachmentId
  2: required string name
  3: required string webUrl
  4: required string originUrl
}

struct CreateAttachmentReq {
  1: required string title
  2: required string url
  3: required string type
  4: required string urlView
  5: optional string content
  6: optional string path
  7: optional i64 author
}

struct CreateAttachmentRsp {
  1: required i64 id
}

struct GetAttachmentDetailReq {
  1: required i64 id
}

struct GetAttachmentDetailRsp {
  1: required i64 id
  2: required string title
  3: required string url
  4: required string type
  5: required string webUrl
  6: required string content
  7: optional string contentpre
  8: optional i64 authorId
  9: optional i64 timestamp
  10: optional i64 visits
}

// ---------------------------------------------------------------------------------------------
// Homework

// One homework. `type`: 1 parents confirm completion, 0 views only. `state` for the signed-in
// user: 0 nothing, 1 to confirm, 2 confirmed, 3 the author may view the pupils' status.
// `createTime` is in whole seconds since 1970.
struct Homework {
  1: required i64 homeworkId
  2: required accounts.UserInfo creator
  3: required i32 type
  4: required string content
  5: required list<accounts.ClassInfo> classInfos
  6: required i64 createTime
  7: optional list<string> photoURLs
  8: optional i32 state
  9: optional i64 insteadUserId
  10: optional i32 confirmFinishedCount
  11: optional i32 totalStudentCount
  12: optional list<Attachment> attachmentList
}

// One pupil's view and completion status for a homework.
struct HomeworkFeedback {
  1: required bool finished
  2: required accounts.Student student
  3: optional bool isView
}

struct GetHomeworkListReq {
  1: optional common.CommonPageContext context
  2: optional i64 insteadOfUserId
  3: optional bool isMyself
  4: optional bool isMyUnchecked
  5: optional i64 classId
}

// `privilegeStatus`: 1 the paid service is not opened (buy guide with `buyUrl`), 2 show `tip`.
struct GetHomeworkListRsp {
  1: required list<Homework> homeworkList
  2: optional common.CommonPageContext context
  3: required bool hasMore
  4: optional i32 uncheckCount
  5: optional string publishHomeworkNotice
  6: optional i32 privilegeStatus
  7: optional string buyUrl
  8: optional accounts.Tip tip
}

struct PublishHomeworkReq {
  1: required string content
  2: optional list<string> photoURLs
  3: required list<i64> classIds
  4: required bool needCheck
  5: optional i64 insteadOfUserId
  6: optional bool needSmsSyn
  7: optional list<i64> attachmentIds
}

struct PublishHomeworkRsp {
  1: required Homework homework
}

struct DelHomeworkReq {
  1: required i64 homeworkId
  2: optional i64 insteadOfUserId
}

struct DelHomeworkRsp {
  1: required i64 homeworkId
}

struct GetHomeworkCheckFeedbackReq {
  1: required i64 homeworkId
  2: required i64 classId
  3: optional i64 insteadOfUserId
}

struct GetHomeworkCheckFeedbackRsp {
  1: required list<HomeworkFeedback> feedbackList
  2: optional bool needFeedback
}

struct GetHomeworkMaxPageReq {
  1: required i64 pageSize
  2: optional i64 insteadOfUserId
  3: optional bool isMyself
}

struct GetHomeworkMaxPageRsp {
  1: required i64 maxPage
}

struct GetHomeworkListByPageReq {
  1: required i64 page
  2: required i64 pageSize
  3: optional i64 insteadOfUserId
  4: optional bool isMyself
}

struct GetHomeworkListByPageRsp {
  1: required list<Homework> homeworkList
  2: optional i64 page
  3: optional i64 pageSize
  4: optional i64 totalCount
  5: optional i32 privilegeStatus
  6: optional accounts.Tip tip
}

struct GetHomeWorkFeedBackByClassReq {
  1: required i64 classId
  2: required i64 homeWorkId
}

// `homeWorkList` holds pupil statuses despite its name.
struct GetHomeWorkFeedBackByClassRsp {
  1: required list<HomeworkFeedback> homeWorkList
  2: required i32 countNumber
  3: required i32 okNumber
}

// ---------------------------------------------------------------------------------------------
// Class notices

// One class notice. `state` as for Homework; in the composer's draft it holds the confirmation
// switch (1 on, 0 off).
struct NoticeFeed {
  1: required i64 noticeId
  2: required accounts.UserInfo creator
  3: required string content
  4: required list<accounts.ClassInfo> classInfos
  5: required i64 createTime
  6: optional list<string> photoURLs
  7: optional i32 state
  8: optional i64 insteadUserId
  9: optional i32 confirmFinishedCount
  10: optional i32 totalStudentCount
  11: optional list<Attachment> attachmentList
}

// One pupil's read and confirmation status for a class notice.
struct NoticeFeedback {
  1: required bool finished
  2: required accounts.Student student
  3: optional bool isView
}

struct GetNoticeCheckFeedbackReq {
  1: required i64 noticeId
  2: required i64 classId
  3: optional i64 insteadOfUserId
}

struct GetNoticeCheckFeedbackRsp {
  1: required list<NoticeFeedback> feedbackList
  2: optional bool needFeedback
}

struct GetNoticeFeedReq {
  1: optional common.CommonPageContext context
  2: optional i64 insteadOfUserId
  3: optional bool isMyself
  4: optional bool isMyUnchecked
}

struct GetNoticeFeedRsp {
  1: required list<NoticeFeed> feeds
  2: required bool hasMore
  3: optional common.CommonPageContext context
  4: optional i32 uncheckCount
  5: optional i32 privilegeStatus
  6: optional string buyUrl
  7: optional accounts.Tip tip
}

struct PostNoticeFeedReq {
  1: required string content
  2: required list<i64> classIds
  3: optional list<string> photoURLs
  4: optional bool needCheck
  5: optional i64 insteadOfUserId
  6: optional bool needSmsSyn
  7: optional list<i64> attachmentIds
}

struct PostNoticeFeedRsp {
  1: required NoticeFeed noticeFeed
}

struct DelNoticeReq {
  1: required i64 noticeId
  2: optional i64 insteadOfUserId
}

struct DelNoticeRsp {
  1: required i64 noticeId
}

struct GetNoticeMaxPageReq {
  1: required i64 pageSize
  2: optional i64 insteadOfUserId
  3: optional bool isMyself
}

struct GetNoticeMaxPageRsp {
  1: required i64 maxPage
}

struct GetNoticeListByPageReq {
  1: required i64 page
  2: required i64 pageSize
  3: optional i64 insteadOfUserId
  4: optional bool isMyself
}

struct GetNoticeListByPageRsp {
  1: required list<NoticeFeed> feeds
  2: optional i64 page
  3: optional i64 pageSize
  4: optional i64 totalCount
  5: optional i32 privilegeStatus
  6: optional accounts.Tip tip
}

// The service defines no reply for this request.
struct ReSendNoticeReq {
  1: required i64 articleId
}

// ---------------------------------------------------------------------------------------------
// School notices

// One school notice. `noticeType` is the receiver scope code of PostSchoolNoticeReq.
struct SchoolNoticeFeed {
  1: required i64 noticeId
  2: required accounts.UserInfo creator
  3: required string content
  4: required i64 createTime
  5: optional list<string> photoURLs
  6: optional i32 state
  7: required i32 noticeType
  8: optional string scopeInfo
  9: optional list<Attachment> attachmentList
}

// One receiver's status for a school notice.
struct SchoolNoticeFeedback {
  1: required string name
  2: required bool finished
  3: optional bool isView
}

// `noticeType` (receiver scope): 0 whole school, 1 all pupils and parents, 2 all staff, 3 all
// pupils and the staff in `Ids`, 4 all staff and the classes in `classIds`, 7 the staff in `Ids`
// and the classes in `classIds`.
struct PostSchoolNoticeReq {
  1: required i32 noticeType
  2: required string content
  3: optional list<string> photoURLs
  4: required bool needConfirm
  5: optional list<i64> Ids
  6: optional list<i64> stuIds
  7: optional bool msgSync
  8: optional list<i64> classIds
  9: optional list<i64> attachmentIds
}

struct PostSchoolNoticeRsp {
  1: optional SchoolNoticeFeed notice
}

struct DelSchoolNoticeReq {
  1: required i64 noticeId
}

struct DelSchoolNoticeRsp {
  1: required i64 noticeId
}

struct GetSchoolNoticeByPageReq {
  1: optional common.CommonPageContext context
  2: optional bool isMyUnchecked
  3: optional i64 page
  4: optional i64 pageSize
  5: optional bool isMyself
}

struct GetSchoolNoticeByPageRsp {
  1: required list<SchoolNoticeFeed> noticeList
  2: optional common.CommonPageContext context
  3: required bool hasMore
  4: optional i32 uncheckCount
  5: optional i64 totalNumber
  6: optional i32 privilegeStatus
  7: optional string buyUrl
  8: optional accounts.Tip tip
}

struct ConfirmSchoolNoticeReq {
  1: required i64 noticeId
}

struct ConfirmSchoolNoticeRsp {
  1: required i64 noticeId
}

struct GetSchoolNoticeFeedBackReq {
  1: required i64 noticeId
}

// `rate` and `viewRate` are shares from 0 to 1.
struct GetSchoolNoticeFeedBackRsp {
  1: optional list<string> confirmedUsers
  2: optional list<string> noConfirmedUsers
  3: optional list<SchoolNoticeFeedback> feedBackList
  4: optional double rate
  5: optional double viewRate
  6: optional bool needFeedback
  7: optional list<string> realConfirmUsers
}

struct CheckSchoolInWhiteListReq {
  1: required i64 schoolId
}

struct CheckSchoolInWhiteListRsp {
  1: required bool isInList
  2: optional i32 msgCount
}

// ---------------------------------------------------------------------------------------------
// Unified notice list: class and school notices in one paged list

// Cursor of the unified list: one position in each of its two sources. Sent back as received.
struct NoticePageContext {
  1: optional common.CommonPageContext noticeContext
  2: optional common.CommonPageContext schoolNoticeContext
}

// `type` 1 holds `classNotice`; any other value is read as a school notice in `schoolNotice`.
struct UnifiedNotice {
  1: required i64 type
  2: optional NoticeFeed classNotice
  3: optional SchoolNoticeFeed schoolNotice
}

struct GetNoticeListByAPPReq {
  1: optional NoticePageContext context
  2: optional bool isMyself
  3: optional bool isMyUnchecked
}

struct GetNoticeListByAPPRsp {
  1: required list<UnifiedNotice> noticeList
  2: required bool hasMore
  3: optional NoticePageContext context
  4: optional i32 uncheckCount
  5: optional i32 privilegeStatus
  6: optional string buyUrl
  7: optional accounts.Tip tip
}

struct GetNoticeListByPCReq {
  1: optional NoticePageContext context
  2: optional i64 insteadOfUserId
  3: optional bool isMyself
}

// Unlike the app variant it has no `uncheckCount` and no `buyUrl`.
struct GetNoticeListByPCRsp {
  1: required list<UnifiedNotice> noticeList
  2: required bool hasMore
  3: optional NoticePageContext context
  4: optional i32 privilegeStatus
  5: optional accounts.Tip tip
}

struct NoticePushCount {
  1: required i64 userId
  2: required i64 count
}

// ---------------------------------------------------------------------------------------------
// System notice, receiver list and confirmation action

// `noticeId` 0 stands for no notice.
struct SystemNotice {
  1: required i64 noticeId
  2: optional string title
  3: optional string content
}

struct GetSystemNoticeReq {
}

struct GetSystemNoticeRsp {
  1: required SystemNotice systemNotice
}

struct GetReceiverListReq {
}

// Staff by organization, and classes in groups whose members stand for whole classes.
struct GetReceiverListRsp {
  1: required list<accounts.GroupV2> organizations
  2: required list<accounts.GroupV2> classes
}

// `actionType` 0 confirms the homework `actionId` as done, 1 the class notice `actionId` as read.
struct PostOAActionReq {
  1: required i32 actionType
  2: required i64 actionId
}

struct PostOAActionRsp {
  1: optional string reserve
}

// ---------------------------------------------------------------------------------------------
// E-mail

struct EmailInfo {
  1: required string emailId
  2: required string className
  3: required string senderName
  4: required i64 createTime
  5: required string phone
  6: required string content
  7: required i32 unRead
}

struct AddEmailReceiverReq {
  1: required i64 userId
}

struct AddEmailReceiverRsp {
}

// Asks about the user named in the request envelope.
struct CheckIsEmailReceiverReq {
}

struct CheckIsEmailReceiverRsp {
  1: required i32 isReceiver
}

struct PostEmailReq {
  1: required string content
}

struct PostEmailRsp {
  1: optional string emailId
}

struct GetEmailListByPageReq {
  1: optional common.CommonPageContext context
}

struct GetEmailListByPageRsp {
  1: required list<EmailInfo> emailList
  2: required common.CommonPageContext context
  3: required bool hasMore
}

struct RecordOpenedEmailReq {
  1: required string emailId
}

struct RecordOpenedEmailRsp {
}

struct DelEmailReq {
  1: required list<string> emailIds
}

struct DelEmailRsp {
}

struct GetEmailDetailReq {
  1: required string emailId
}

struct GetEmailDetailRsp {
  1: required EmailInfo emailInfo
}
