// Plugins, counts, configuration, credits and lessons of the main protocol.
//
// The shared definition constants (protocol version, grade names, plugin push keys) are the
// hand-written class QKLQKLDefineConstants beside this file: the generator emits scalar constants
// only, and two of them are a map and a list.

include "../common/common.thrift"

namespace cocoa QKL

// ---------------------------------------------------------------------------------------------
// Count, plugin and configuration-status records

struct Count {
  1: optional i32 type,
  2: optional i64 value,
  3: optional i64 msgId,
  4: optional string content,
  5: optional i64 time,
}

struct CountV2 {
  1: optional i32 type,
  2: optional string value,
}

struct Plugin {
  1: required i32 pluginId,
  2: optional string iconUrl,
  3: optional string title,
  4: optional Count newMsgCount,
}

struct UserCount {
  1: required i32 msgType,
  2: required Count msg,
  3: optional string pushKey,
}

struct SyncPush {
  1: required i32 dataType,
  2: required binary data,
}

/** type: 0 address book, 1 class information, 2 behaviour, 3 score, 4 splash screens, 5 receiver list. */
struct ConfigStatus {
  1: required i32 type,
  2: required i64 updateTime,
}

// ---------------------------------------------------------------------------------------------
// Plugin, push, count and configuration requests

struct GetPluginListReq {
}

struct GetPluginListRsp {
  1: required list<Plugin> pluginList,
}

struct ReportPushInfoReq {
  1: required string clientId,
}

struct ReportPushInfoRsp {
  1: optional string reserve,
}

struct GetSyncPushReq {
}

struct GetSyncPushRsp {
  1: required list<UserCount> syncPushList,
}

struct ClearUserCountReq {
  1: required i32 msgType,
  2: optional string pushKey,
}

struct ClearUserCountRsp {
}

struct CheckConfigUpdateReq {
  1: optional list<ConfigStatus> checkConfigs,
}

struct CheckConfigUpdateRsp {
  1: optional list<ConfigStatus> updateConfigs,
}

// ---------------------------------------------------------------------------------------------
// Credit and lesson records

struct CreditOperation {
  1: required string cmdDesc,
  2: required i64 nCredits,
  3: required string time,
  4: optional i64 cmdId,
}

struct CreditConfig {
  1: required i64 cmdId,
  2: required i64 nCredits,
  3: required i64 times,
  4: required i64 type,
  5: optional string cmdDesc,
}

struct CreditRankTuple {
  1: required string name,
  2: required string avatar,
  3: required i64 point,
  4: required i64 rank,
  5: optional list<string> title,
  6: optional i64 userId,
}

struct LessonInfo {
  1: required i64 id,
  2: required string title,
  3: required string content,
  4: required string jumpUrl,
  5: optional string iconUrl,
  6: optional CountV2 count,
  7: optional string pushKey,
}

// ---------------------------------------------------------------------------------------------
// Credit and lesson requests

struct GetUserCreditOperationListReq {
  1: optional common.CommonPageContext context,
}

struct GetUserCreditOperationListRsp {
  1: required i64 totalCredit,
  2: required list<CreditOperation> operations,
  3: optional common.CommonPageContext context,
  4: required bool hasMore,
  5: optional bool enableExchange,
  6: optional string exchangeSiteUrl,
}

struct ExchangeUserCreditReq {
  1: required i64 money,
}

struct ExchangeUserCreditRsp {
  1: required bool state,
  2: optional i64 nCredits = 0,
}

struct GetUserCreditReq {
}

struct GetUserCreditRsp {
  1: required i64 credits,
}

struct CreditConfigReq {
  1: required list<CreditConfig> cfg,
}

struct CreditConfigRsp {
  1: required bool state,
}

struct ExchangeScaleReq {
}

/** Credits per yuan. */
struct ExchangeScaleRsp {
  1: required i64 scale = 10,
}

struct GetSchoolTeacherCreditRankReq {
}

struct GetSchoolTeacherCreditRankRsp {
  /** "yyyyMMdd" of the Monday that begins the ranked week. */
  1: optional string prevMonday,
  2: optional list<CreditRankTuple> topList,
}

struct GetLessonInfoListReq {
  1: optional string reserve,
}

struct GetLessonInfoListRsp {
  1: required list<LessonInfo> lessonList,
  2: optional string introduce,
}

// ---------------------------------------------------------------------------------------------
// Banner, plugin and course-module configuration records

struct BannerConfig {
  1: required i64 bannerId,
  2: optional string name,
  3: optional string picUrl,
  4: optional string jumpUrl,
  5: optional i64 createTime,
  6: optional i64 releaseTime,
  7: optional i64 beginTime,
  8: optional i64 endTime,
  9: optional i32 isRelease,
  10: optional i64 type,
  11: optional i64 pos,
  12: optional string owner,
  13: optional list<i64> areaCodes,
  14: optional list<i64> schoolIds,
  15: optional set<i64> gradeLevels,
  16: optional list<i64> roles,
  17: optional list<string> appIds,
}

struct PluginConfig {
  1: required i64 pluginId,
  2: required i64 type,
  3: optional string pushkey,
  4: optional string title,
  5: optional string subTitle,
  6: optional string iconUrl,
  7: optional string jumpUrl,
  8: optional i64 pluginType,
  9: optional i64 pos,
  10: optional i64 dotType,
  11: optional string ownerId,
  12: optional i32 isRelease,
  13: optional i64 createTime,
  14: optional i64 releaseTime,
  15: optional list<i64> areaCodes,
  16: optional list<i64> schoolIds,
  17: optional set<i64> gradeLevels,
  18: optional list<i64> roles,
  19: optional list<string> appIds,
  20: optional i64 moduleid,
}

struct CourseModuleConfig {
  1: required i64 moduleId,
  2: optional string title,
  3: optional i64 pos,
  4: optional list<i64> pluginIds,
  5: optional list<i64> schoolIds,
  6: optional set<i64> gradeLevels,
  7: optional list<i64> roles,
  8: optional list<string> appIds,
  9: optional list<i64> areaCodes,
}
