// News articles with their votes and comments, the news reading and action
// messages, banners and the school's portal background images.

include "../common/common.thrift"

namespace cocoa QKL

// ---------------------------------------------------------------------------
// Records

struct UserChip {
  1: required i64 userId,
  2: optional string name,
  3: optional string avatarURL,
  4: optional string school,
}

struct NewsVoteItem {
  1: required i64 voteItemId,
  2: required string content,
  3: required i64 voteCount,
}

struct NewsVoteDetail {
  1: required i64 voteId,
  2: required string title,
  3: required i16 type,
  4: required list<NewsVoteItem> voteItems,
  5: optional i64 endTime,
  6: optional i32 maxVoteItems,
  7: required bool voted,
}

struct NewsCommentDetail {
  1: required i64 commentId,
  2: required UserChip creator,
  3: required i64 commentTime,
  4: required string content,
  5: required i64 praiseCount,
  6: required bool isLiked,
}

// type 1 is an article with a vote; every other value is a plain article.
struct News {
  1: required i64 newsId,
  2: required string title,
  3: required i64 browseCount,
  4: required i64 commentCount,
  5: required i16 type,
  6: optional bool isCollected,
  7: optional string bannerUrl,
  8: optional string summary,
  9: optional i64 publicTime,
  10: optional string content,
  11: optional list<NewsVoteDetail> newsVoteList,
  12: optional list<NewsCommentDetail> commentList,
  13: optional string h5Url,
  14: optional i64 praiseCount,
  15: optional i64 voteUsers,
}

// Kept in the user store as a keyed archive: its field names are a stored
// format.
struct Banner {
  1: required string picUrl,
  2: optional string jumpUrl,
  3: optional string category,
  4: optional string title,
}

// ---------------------------------------------------------------------------
// Reading

// actionType: 1 the news of a category, 2 the collected news.
struct GetNewsListPageReq {
  1: optional common.CommonPageContext context,
  2: required i16 actionType,
  3: optional i32 pageSize,
  4: optional i64 categoryId,
}

struct GetNewsListPageRsp {
  1: required list<News> newsListPage,
  2: optional common.CommonPageContext context,
  3: required bool hasMore,
}

struct GetNewsTop10Req {
  1: optional list<i64> categoryIds,
}

struct GetNewsTop10Rsp {
  1: required list<News> newsList,
}

struct GetNewsDetailReq {
  1: required i64 newsId,
}

struct GetNewsDetailRsp {
  1: required News newsDetail,
}

// actType: 1 the newest comments, 2 the hot ones.
struct GetNewsCommentListReq {
  1: required i64 newsId,
  2: required i16 actType,
  3: optional common.CommonPageContext context,
}

// hasMore and context are in the opposite order to GetNewsListPageRsp.
struct GetNewsCommentListRsp {
  1: required list<NewsCommentDetail> commentList,
  2: required bool hasMore,
  3: optional common.CommonPageContext context,
}

// ---------------------------------------------------------------------------
// Actions

struct PostWriteCommentReq {
  1: required i64 newsId,
  2: required string comment,
  3: required bool isShared,
}

struct PostWriteCommentRsp {
  1: required NewsCommentDetail commentDetail,
}

// actionType: 1 delete a comment, 2 like it, 3 withdraw the like (extraId is
// the comment); 4 collect the article, 5 uncollect it (no extraId).
struct PostNewsActionReq {
  1: required i64 newsId,
  2: optional i64 extraId,
  3: required i16 actionType,
}

struct PostNewsActionRsp {
}

struct PostQuestionReq {
  1: required string question,
}

struct PostQuestionRsp {
}

// ---------------------------------------------------------------------------
// Banners and the school's background images

// type: 0 class circle and visitor news, 1 the messages tab (the school's
// portal images), 2 the course tab.
struct GetBannerListReq {
  1: optional i64 type,
}

struct GetBannerListRsp {
  1: required list<Banner> bannerList,
}

struct GetNewsBannerListReq {
}

struct GetNewsBannerListRsp {
  1: required list<Banner> bannerList,
}

struct GetSchoolBackgroundImgReq {
  1: optional i64 userId,
  2: optional bool bSchoolManager,
}

struct GetSchoolBackgroundImgRsp {
  1: optional string url,
  2: optional string jumpUrl,
}

struct SetSchoolBackgroundImgReq {
  1: optional i64 userId,
  2: optional string url,
  3: optional string jumpUrl,
}

struct SetSchoolBackgroundImgRsp {
  1: optional i64 code,
  2: optional string msg,
}

struct PostSchoolBackgroundImgReq {
  1: required list<string> urlList,
}

struct PostSchoolBackgroundImgRsp {
}
