// Test-only definitions covering every field type and container shape the protocol files use.
namespace cocoa PT
include "../../../src/protocol/common/common.thrift"

struct Item {
  1: optional i64 id,
  2: optional string name,
}

struct Shapes {
  1: optional bool flag,
  2: optional byte small,
  3: optional i16 shortNum,
  4: optional i32 num,
  5: optional i64 big,
  6: optional double real,
  7: optional string text,
  8: optional binary blob,
  9: optional Item item,
  10: optional list<Item> items,
  11: optional list<i64> longs,
  12: optional list<i32> ints,
  13: optional list<double> reals,
  14: optional list<string> texts,
  15: optional list<binary> blobs,
  16: optional set<i64> longSet,
  17: optional map<i64, string> names,
  18: optional map<i64, i64> counts,
  19: optional map<i64, Item> itemsById,
  20: optional map<string, string> ext,
  21: optional common.CommonPageContext context,
}

struct Empty {
}

struct Defaults {
  1: optional i64 scale = 10,
  2: optional string label = "x",
  3: optional i32 plain,
}

struct Sparse {
  2: optional i32 two,
  7: optional string seven,
}

// Same fields as common.Result, another class.
struct ResultTwin {
  1: optional i32 retCode,
  2: optional string msg,
}

struct PingReq {
}

struct PingRsp {
  1: optional i32 n,
}

// A field whose getter would clash with a member every struct has.
struct Described {
  1: optional string description,
  2: required i32 hash,
}
