// Benchmark-only definitions: a list reply of the size the client meets in address books.
namespace cocoa BQ
include "../../../src/protocol/common/common.thrift"

struct UserListRsp {
  1: optional list<common.UserInfoV2> users,
  2: optional common.CommonPageContext context,
}
