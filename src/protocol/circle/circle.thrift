// Class circle, activities and class spaces: posts, comments, circle
// messages, activities with their statistics, and the class-space articles.
// Rich text (LinkText) and share items (Share) are used across the client.

include "../common/common.thrift"
include "../accounts/accounts.thrift"

namespace cocoa QKL

// ---------------------------------------------------------------------------
// Rich text and share items

// One tappable range of a LinkText, in UTF-16 code units of its text.
struct Link {
  1: required i32 location,
  2: required i32 length,
  3: required string link,
}

struct LinkText {
  1: required string text,
  2: optional list<Link> links,
}

struct Share {
  1: optional string coverURL,
  2: optional string title,
  3: optional string summary,
  4: optional string jumpUrl,
  5: optional string shareURL,
}

// ---------------------------------------------------------------------------
// Posts, comments and circle messages

struct Comment {
  1: required i64 commentId,
  2: required accounts.UserInfo user,
  3: required LinkText content,
  4: optional accounts.UserInfo reply,
  5: required i64 feedId,
  6: required i64 createTime,
}

// Equality and hash are replaced by the post identity (see the override).
struct Feed {
  1: required i64 feedId,
  2: required accounts.UserInfo user,
  3: required i64 createTime,
  4: optional LinkText content,
  5: optional list<string> photoList,
  6: optional list<accounts.UserInfo> likeList,
  7: optional bool isLiked,
  8: optional bool isCollected,
  9: optional list<Comment> commentList,
  10: optional string uuid,
  11: optional i64 likeCount,
  12: optional i64 commentCount,
  13: optional i64 collectedCount,
  14: optional LinkText scope,
  15: optional i32 feedType,
  16: optional Share share,
}

// type: 1 comment, 2 like, 3 collection.
struct MiniFeed {
  1: required i64 feedId,
  2: required accounts.UserInfo user,
  3: required i64 createTime,
  4: required i32 type,
  5: required Feed origin,
  6: optional accounts.UserInfo reply,
  7: optional LinkText content,
}

// ---------------------------------------------------------------------------
// Feed lists

struct GetFeedListReq {
  1: optional common.CommonPageContext context,
  2: optional i64 actId,
  3: optional i64 page,
  4: optional i64 number,
  5: optional i64 classId,
  6: optional i16 feedListType,
}

struct GetFeedListRsp {
  1: required list<Feed> feedList,
  2: optional common.CommonPageContext context,
  3: optional bool hasMore,
  4: optional i64 feedCount,
}

struct GetFavoriteListReq {
  1: optional common.CommonPageContext context,
  2: optional i64 userId,
}

struct GetFavoriteListRsp {
  1: required list<Feed> feedList,
  2: optional common.CommonPageContext context,
  3: optional bool hasMore,
  4: optional i64 joinTime,
}

struct GetMyFeedListReq {
  1: optional common.CommonPageContext context,
  2: optional i64 page,
  3: optional i64 number,
}

struct GetMyFeedListRsp {
  1: required list<MiniFeed> feedList,
  2: required common.CommonPageContext context,
  3: required bool hasMore,
  4: optional i64 feedCount,
}

struct GetFeedListByClassIdReq {
  1: required i64 classId,
  2: optional common.CommonPageContext context,
  3: optional i64 actId,
}

struct GetFeedListByClassIdRsp {
  1: required i64 classId,
  2: required list<Feed> feedList,
  3: optional common.CommonPageContext context,
  4: optional bool hasMore,
}

// ---------------------------------------------------------------------------
// Posting, comments and feed actions

struct GetFeedReq {
  1: required i64 feedId,
}

struct GetFeedRsp {
  1: required Feed feed,
}

struct PostFeedReq {
  1: optional LinkText content,
  2: optional list<string> photoList,
  3: optional string fakeId,
  4: optional i64 actId,
  5: optional i32 feedType,
  6: optional Share share,
}

struct PostFeedRsp {
  1: required i64 feedId,
  2: optional string fakeId,
  3: optional Feed feed,
}

struct PostCommentReq {
  1: required i64 feedId,
  2: required LinkText content,
  3: optional accounts.UserInfo reply,
}

struct PostCommentRsp {
  1: required i64 commentId,
}

// actionType: 0 like, 1 unlike, 2 delete feed, 3 collect, 4 uncollect,
// 5 delete comment (actionId is the comment), 6 clear the circle messages
// (actionId is the signed-in user).
struct PostFeedActionReq {
  1: required i32 actionType,
  2: required i64 actionId,
}

struct PostFeedActionRsp {
  1: optional string reserve,
}

// ---------------------------------------------------------------------------
// Activities ("amusements" on the wire)

struct AmusementInfo {
  1: required string actName,
  2: optional i64 createTime,
  3: required i64 startTime,
  4: required i64 endTime,
  5: optional list<i64> classList,
  6: optional string photoURL,
  7: optional LinkText content,
}

struct AmusementClassInfo {
  1: required i64 classId,
  2: required string className,
  3: optional i32 gradeLevel,
  4: optional string feedCount,
}

struct Amusement {
  1: required i64 actId,
  2: required string actName,
  3: required accounts.UserInfo user,
  4: optional i64 createTime,
  5: optional list<accounts.ClassInfo> classList,
  6: optional string photoURL,
  7: optional LinkText content,
  8: optional i64 likeCount,
  9: optional i64 commentCount,
  10: optional i64 useCount,
  11: optional i32 state,
  12: optional i64 startTime,
  13: optional i64 endTime,
  14: optional i64 curSeverTimeStamp,
  15: optional i32 viewCount,
  16: optional string nonParticipationClassesCount,
  17: optional string participationClassesCount,
  18: optional string participationRatio,
  19: optional i64 classId,
  20: optional list<AmusementClassInfo> amusementClassInfoList,
  21: optional i16 version,
  22: optional string shareLink,
}

struct PostAmusementReq {
  1: required AmusementInfo base,
}

struct PostAmusementRsp {
  1: required i64 actId,
  2: optional Share share,
}

struct GetAmusementReq {
  1: required i64 actId,
  2: optional i64 classId,
  3: optional bool isOnlyMySchool,
}

struct GetAmusementRsp {
  1: required Amusement amusement,
  2: optional bool isOnlyRead,
}

struct GetMyAmusementListReq {
  1: optional common.CommonPageContext context,
  2: optional i64 page,
  3: optional i64 number,
  4: optional bool queryBanner,
  5: optional i64 userId,
}

struct GetMyAmusementListRsp {
  1: required list<Amusement> amusementList,
  2: required common.CommonPageContext context,
  3: required bool hasMore,
  4: required i64 amusementCount,
}

struct ModifyAmusementReq {
  1: required i64 actId,
  2: required AmusementInfo base,
}

struct ModifyAmusementRsp {
  1: required i64 actId,
}

struct DelAmusementReq {
  1: required i64 actId,
}

struct DelAmusementRsp {
  1: optional i64 actId,
}

struct GetAmusementStatisticsReq {
  1: optional common.CommonPageContext context,
}

// Id 5 is unused on the wire; needRefresh lives under 6.
struct GetAmusementStatisticsRsp {
  1: required list<Amusement> amusementList,
  2: required bool hasMore,
  3: required i32 totalAmusementCount,
  4: optional common.CommonPageContext context,
  6: optional bool needRefresh,
}

struct GetSchoolAmusementListReq {
  1: optional i64 schoolId,
  2: optional i64 page,
  3: optional i64 number,
}

struct GetSchoolAmusementListRsp {
  1: required list<Amusement> amusementList,
  2: required i64 amusementCount,
}

// ---------------------------------------------------------------------------
// Class spaces and articles

struct SpaceArticle {
  1: required i64 articleId,
  2: required i64 pubtime,
  3: required string tagName,
  4: required string title,
  5: optional string content,
  6: required i64 authorId,
  7: required string author,
  8: required i64 visits = 0,
  9: required i64 schoolId,
  10: required string className,
  11: required i64 articleType = 0,
  12: optional string contentPrev,
  13: optional string attachment,
  14: optional list<i64> classList,
}

struct ClassSpaceInfo {
  1: required string name,
  2: required i64 classId,
  3: required string logo,
  4: required i64 article_count,
  5: required i64 visits_count,
}

// Not interchangeable with ClassSpaceInfo: gradeName shifts the later ids.
struct ClassSpaceInfoTmp {
  1: required string name,
  2: required i64 classId,
  3: required string gradeName,
  4: required string logo,
  5: required i64 article_count,
  6: required i64 visits_count,
}

struct SchoolGradeList {
  1: required string gradeName,
  2: required list<ClassSpaceInfo> classSpaceInfoList,
}

struct ClassNameAndId {
  1: required string className,
  2: required i64 classId,
}

struct UserGradeAndClassInfo {
  1: required string gradeName,
  2: required i64 gradeId,
  3: required list<ClassNameAndId> classList,
}

struct UserClassInfoTmp {
  1: required string className,
  2: required i64 classId,
  3: required string gradeName,
  4: required i64 gradeId,
}

// pageIndex and pageThread are i32 here and i64 in the other paged requests.
struct SchoolArticleListReq {
  1: required i64 schoolId,
  2: required i32 pageIndex,
  3: required i32 pageThread,
}

struct SchoolArticleListRsp {
  1: required list<SpaceArticle> spaceArticleList,
  2: required i64 totalNumber,
}

struct ArticleDetailReq {
  1: required i64 articleId,
}

struct ArticleDetailRsp {
  1: required SpaceArticle articleDetail,
}

struct ClassSpaceListReq {
  1: required i64 schoolId,
}

struct ClassSpaceListRsp {
  1: required list<SchoolGradeList> gradeList,
}

struct GetClassArticleReq {
  1: required i64 classId,
  2: required i64 pageIndex,
  3: required i64 pageThread,
}

struct GetClassArticleRsp {
  1: required list<SpaceArticle> articleList,
  2: required i64 totalNumber,
  3: required ClassSpaceInfo classInfo,
}

struct CreateArticleReq {
  1: required string title,
  2: required string tag,
  3: required list<i64> classList,
  4: required string type,
  5: optional string content,
  6: optional string contentPrev,
  7: optional string attachment,
  8: optional string path,
  9: optional i64 userId,
  10: optional string url,
}

struct CreateArticleRsp {
  1: required bool state,
  2: required i64 articleId,
}

struct ChangeClassLogoReq {
  1: required string url,
  2: required i64 classId,
  3: optional i64 userId,
}

struct ChangeClassLogoRsp {
  1: required bool state,
}

struct DeleteArticleReq {
  1: required i64 articleId,
  2: optional i64 userId,
}

struct DeleteArticleRsp {
  1: required bool state,
}

struct GetTeacherArticleReq {
  1: required i64 pageIndex,
  2: required i64 pageThread,
  3: optional i64 userId,
}

struct GetTeacherArticleRsp {
  1: required list<SpaceArticle> articleList,
  2: required i64 totalNumber,
}

struct GetSchoolArticleTagReq {
  1: required i64 schoolId,
}

struct GetSchoolArticleTagRsp {
  1: required list<string> tags,
}

struct GetUserGradeAndClassReq {
  1: optional i64 userId,
}

struct GetUserGradeAndClassRsp {
  1: required list<UserGradeAndClassInfo> gradeInfoList,
}

struct GetTeacherGradeArticleReq {
  1: required i64 gradeId,
  2: required i64 pageIndex,
  3: required i64 pageThread,
  4: optional i64 userId,
}

struct GetTeacherGradeArticleRsp {
  1: required list<SpaceArticle> articleList,
  2: required i64 totalNumber,
}

struct GetTeacherClassSpaceListReq {
  1: optional i64 userId,
}

struct GetTeacherClassSpaceListRsp {
  1: required list<SchoolGradeList> gradeList,
}

// The stem starts in lower case, so the request name on the envelope keeps
// the last letter of the class prefix: "LgetSchoolArticleListAppReq".
struct getSchoolArticleListAppReq {
  1: optional common.CommonPageContext context,
  2: optional i64 userId,
}

struct getSchoolArticleListAppRsp {
  1: optional common.CommonPageContext context,
  2: optional bool hasMore,
  3: optional list<SpaceArticle> articleList,
}
