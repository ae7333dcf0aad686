// The plugin service: server-driven entry lists, unread counts and their clearing, news categories.

namespace cocoa VQ

// Area prefixes of count keys: a count key is a prefix, a point and the item ("main.homework").
const string plug_main = "main"
const string plug_lesson = "lesson"
const string plug_profile = "profile"
const string count_feed = "feed"
const string count_config = "config"

/**
 * One unread count. type tells how value reads: 1 presence (any text), 2 a decimal number,
 * 3 text. time is in whole seconds since 1970.
 */
struct Count {
  1: required string key,
  2: required i32 type,
  3: optional string value,
  4: optional string content,
  5: optional i64 time,
}

/** One entry of a server-driven list. */
struct Plugin {
  1: required string key,
  2: required string title,
  3: optional string content,
  4: optional string iconUrl,
  5: optional string jumpUrl,
  6: optional Count count,
}

struct CourseModule {
  1: required string title,
  2: required list<Plugin> pluginList,
}

struct GetMainPluginListReq {
}

struct GetMainPluginListRsp {
  1: required list<Plugin> pluginList,
}

struct GetLessonInfoPluginListReq {
}

struct GetLessonInfoPluginListRsp {
  1: required list<Plugin> lessonList,
  2: optional string introduce,
  3: optional list<Plugin> recommendList,
  4: optional string recommendTitle,
  5: optional string lessonTitle,
}

struct GetCourseInfoPluginListReq {
}

struct GetCourseInfoPluginListRsp {
  1: required list<CourseModule> courseModules,
}

struct GetUserProfilePluginListReq {
}

struct GetUserProfilePluginListRsp {
  1: required list<Plugin> pluginList,
}

struct SyncCountReq {
  1: optional string keyModule,
}

struct SyncCountRsp {
  1: required list<Count> countList,
}

struct ClearCountReq {
  1: required string key,
}

struct ClearCountRsp {
}

struct GetNewsCategoryListReq {
  1: optional bool isHome,
}

struct GetNewsCategoryListRsp {
  1: required list<Plugin> categoryList,
}
