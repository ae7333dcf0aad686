// The splash-screen service.

namespace cocoa ZX

/**
 * One splash picture. freque: 0 every launch, 1 at most once a calendar day, 2 only if never
 * shown, anything else never. startTime and endTime are whole seconds since 1970 (exclusive).
 */
struct SplashInfo {
  1: required i64 splashId,
  2: required string imgUrl,
  3: required i16 showTime,
  4: required i32 freque,
  5: required i64 startTime,
  6: required i64 endTime,
  7: optional string jumpUrl,
  8: optional i64 actId,
  9: optional bool isSkip,
}

struct GetSplashScreenListReq {
  1: optional string reserve,
}

struct GetSplashScreenListRsp {
  1: required list<SplashInfo> splashList,
}
