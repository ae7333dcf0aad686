// The envelope every request and reply travels in, the header that identifies a call, and the
// shared records of the service.
namespace cocoa QKL

struct Net {
  1: required byte netType,
  2: required byte ipType,
  3: required i32 requestIp,
  4: optional string userIp,
}

struct ClientInfo {
  1: required string versionName,
  2: required i32 versionCode,
  3: required i32 buildNum,
  4: required string channel,
}

struct Device {
  1: optional string imei,
  2: optional string mac,
  3: required string sdkName,
  4: required i32 sdkVersion,
  5: required string brand,
  6: required string model,
  7: required i32 deviceType,
}

struct Header {
  1: required i32 requestId,
  2: required i32 cmdId,
  3: required Net net,
  4: required ClientInfo client,
  5: required Device device,
  6: required i32 areaCode,
  7: required byte isForeground,
  8: required i64 svrTimestamp,
  9: required i64 clientTimestamp,
  10: required string version,
  11: required string token,
  12: required string refresh_token,
  13: required string accountName,
  14: required i64 userId,
  15: optional map<string, string> ext,
  16: optional string appId,
  17: optional string appKey,
  18: optional string requestName,
}

struct Result {
  1: optional i32 retCode,
  2: optional string msg,
}

struct Request {
  1: required Header header,
  2: optional binary body,
}

struct Response {
  1: required Header header,
  2: optional binary body,
  3: optional Result result,
}

struct CommonPageContext {
  1: optional string member,
  2: optional i64 timeStamp,
}

exception CommonException {
  1: optional Result result,
  2: optional string throwPos,
}

struct UserInfoV2 {
  1: required i64 userId,
  2: required string accountName,
  3: required string nickName,
  4: required string avatarURL,
  5: optional i32 gender,
  6: required i32 role,
  7: required i32 source,
  8: optional binary data,
  9: optional string tag,
}

struct LoginV2Req {
  1: optional string userName,
  2: optional string password,
  3: optional string token,
  4: optional string refresh_token,
  5: optional string sdk_token,
}

struct LoginV2Rsp {
  1: required string token,
  2: required string refresh_token,
  3: optional i64 loginUserId,
  4: optional binary extraData,
}

struct CheckVersionUpdateReq {
  1: optional string reserve,
}

struct CheckVersionUpdateRsp {
  1: required bool needUpdate,
}
