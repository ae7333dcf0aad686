// The analytics-report service: request statistics uploaded in batches.

namespace cocoa VZ

/** One measured operation; consume in milliseconds, timestamp in milliseconds since 1970. */
struct NetRecord {
  1: required i16 cmdId,
  2: required i32 consume,
  3: required i16 retCode,
  4: required byte netType,
  5: optional string requestName,
  6: optional i64 userId,
  7: optional i64 timestamp,
}

/** content: each element is one NetRecord in the binary encoding; type 1 is that kind. */
struct ReportStatReq {
  1: required i32 type,
  2: required list<binary> content,
}

struct ReportStatRsp {
  1: required i32 retCode,
}
