// The archive's byte form against an independent CBOR library: the same bytes written, the same
// documents read, and damaged or hostile bytes refused.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <random>

#include "foundation/KeyedArchive.h"

// Bytes allocated while counting is on, to see what a read allocates.
namespace {
std::atomic<bool> gCounting{false};
std::atomic<size_t> gAllocated{0};
}  // namespace

// The replacements below pair malloc with free themselves; once inlined, an optimising build
// would take each delete for a free of memory that new gave out.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(size_t size) {
  if (gCounting.load(std::memory_order_relaxed)) gAllocated.fetch_add(size, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

namespace {

using qkl::ArchiveValue;
using Json = nlohmann::json;
using Kind = ArchiveValue::Kind;

// ---- the document, built and read through the library ----

Json toJson(const ArchiveValue& v) {
  switch (v.kind()) {
    case Kind::kNull:
      return nullptr;
    case Kind::kBool:
      return v.asBool();
    case Kind::kInteger:
      return v.asInteger();
    case Kind::kDouble:
      return v.asDouble();
    case Kind::kString:
      return v.asString();
    case Kind::kBytes:
      return Json::binary(std::vector<uint8_t>(v.asString().begin(), v.asString().end()));
    case Kind::kDate:
      return Json::object({{"$date", v.asDouble()}});
    case Kind::kList:
    case Kind::kSet: {
      Json items = Json::array();
      for (const ArchiveValue& item : v.items()) items.push_back(toJson(item));
      if (v.kind() == Kind::kList) return items;
      return Json::object({{"$set", std::move(items)}});
    }
    case Kind::kMap:
    case Kind::kObject: {
      Json entries = Json::object();
      for (const auto& [key, item] : v.entries()) entries[key] = toJson(item);
      if (v.kind() == Kind::kMap) return Json::object({{"$map", std::move(entries)}});
      return Json::object({{"$obj", Json::array({v.className(), std::move(entries)})}});
    }
    case Kind::kIntMap: {
      Json pairs = Json::array();
      for (const auto& [key, item] : v.intEntries()) pairs.push_back(Json::array({key, toJson(item)}));
      return Json::object({{"$imap", std::move(pairs)}});
    }
  }
  return nullptr;
}

std::string libraryBytes(const Json& document) {
  std::vector<uint8_t> bytes = Json::to_cbor(document);
  return std::string(bytes.begin(), bytes.end());
}

std::string libraryArchive(const ArchiveValue& root) {
  return libraryBytes(Json::array({"qkl-archive", 1, toJson(root)}));
}

bool fitsInt64(const Json& j) {
  return !j.is_number_unsigned() || j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
}

// The reading rules of the format, over the library's parse (no depth limit: test inputs are shallow).
std::optional<ArchiveValue> fromJson(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return ArchiveValue::null();
    case Json::value_t::boolean:
      return ArchiveValue::boolean(j.get<bool>());
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      if (!fitsInt64(j)) return std::nullopt;
      return ArchiveValue::integer(j.get<int64_t>());
    case Json::value_t::number_float:
      return ArchiveValue::real(j.get<double>());
    case Json::value_t::string:
      return ArchiveValue::string(j.get<std::string>());
    case Json::value_t::binary:
      return ArchiveValue::bytes(std::string(j.get_binary().begin(), j.get_binary().end()));
    case Json::value_t::array: {
      ArchiveValue::List items;
      for (const Json& item : j) {
        std::optional<ArchiveValue> v = fromJson(item);
        if (!v) return std::nullopt;
        items.push_back(std::move(*v));
      }
      return ArchiveValue::list(std::move(items));
    }
    case Json::value_t::object:
      break;
    default:
      return std::nullopt;
  }
  if (j.size() != 1) return std::nullopt;
  const std::string& tag = j.begin().key();
  const Json& body = j.begin().value();
  auto readEntries = [](const Json& object, ArchiveValue::Map& out) {
    if (!object.is_object()) return false;
    for (auto it = object.begin(); it != object.end(); ++it) {
      std::optional<ArchiveValue> v = fromJson(it.value());
      if (!v) return false;
      out.emplace(it.key(), std::move(*v));
    }
    return true;
  };
  if (tag == "$date" && body.is_number()) return ArchiveValue::date(body.get<double>());
  if (tag == "$set" && body.is_array()) {
    std::optional<ArchiveValue> list = fromJson(body);
    if (!list) return std::nullopt;
    return ArchiveValue::set(std::move(list->items()));
  }
  if (tag == "$map") {
    ArchiveValue map = ArchiveValue::map();
    if (!readEntries(body, map.entries())) return std::nullopt;
    return map;
  }
  if (tag == "$obj" && body.is_array() && body.size() == 2 && body[0].is_string()) {
    ArchiveValue object = ArchiveValue::object(body[0].get<std::string>());
    if (!readEntries(body[1], object.entries())) return std::nullopt;
    return object;
  }
  if (tag == "$imap" && body.is_array()) {
    ArchiveValue map = ArchiveValue::intMap();
    for (const Json& pair : body) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_number_integer() || !fitsInt64(pair[0])) {
        return std::nullopt;
      }
      std::optional<ArchiveValue> v = fromJson(pair[1]);
      if (!v) return std::nullopt;
      map.intEntries()[pair[0].get<int64_t>()] = std::move(*v);
    }
    return map;
  }
  return std::nullopt;
}

std::optional<ArchiveValue> libraryUnarchive(std::string_view bytes) {
  Json document;
  try {
    // Even with exceptions off, the library throws on some huge lengths.
    document = Json::from_cbor(bytes.begin(), bytes.end(), /*strict=*/true, /*allow_exceptions=*/false);
  } catch (const Json::exception&) {
    return std::nullopt;
  }
  if (document.is_discarded() || !document.is_array() || document.size() != 3) return std::nullopt;
  if (document[0] != "qkl-archive" || document[1] != 1) return std::nullopt;
  return fromJson(document[2]);
}

// Bytes from a literal, inner zeros kept.
template <size_t N>
std::string B(const char (&s)[N]) {
  return std::string(s, N - 1);
}

// ---- trees ----

ArchiveValue object(std::string className, ArchiveValue::Map fields) {
  ArchiveValue o = ArchiveValue::object(std::move(className));
  o.entries() = std::move(fields);
  return o;
}

ArchiveValue listOf(size_t n) {
  ArchiveValue::List items;
  for (size_t i = 0; i < n; ++i) items.push_back(ArchiveValue::integer(static_cast<int64_t>(i) * 37 - 500));
  return ArchiveValue::list(std::move(items));
}

ArchiveValue mapOf(size_t n) {
  ArchiveValue::Map entries;
  for (size_t i = 0; i < n; ++i) entries.emplace("k" + std::to_string(i), ArchiveValue::boolean(i % 2 == 0));
  return ArchiveValue::map(std::move(entries));
}

std::vector<ArchiveValue> trees() {
  std::vector<ArchiveValue> t;
  for (int64_t n : {int64_t{0}, int64_t{23}, int64_t{24}, int64_t{255}, int64_t{256}, int64_t{65535}, int64_t{65536},
                    int64_t{0xFFFFFFFF}, int64_t{0x100000000}, int64_t{-1}, int64_t{-24}, int64_t{-25}, int64_t{-256},
                    int64_t{-257}, int64_t{-65536}, int64_t{-65537}, -int64_t{0x100000000}, -int64_t{0x100000001},
                    std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max()}) {
    t.push_back(ArchiveValue::integer(n));
  }
  for (double d : {0.0, -0.0, 0.5, 0.1, 1.0 / 3, 1e300, -1e-300, 1e-45, 5e-324, 16777216.0, 16777217.0,
                   double{std::numeric_limits<float>::max()}, double{std::numeric_limits<float>::lowest()},
                   double{std::numeric_limits<float>::denorm_min()}, std::numeric_limits<double>::max(),
                   std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity(),
                   std::numeric_limits<double>::quiet_NaN()}) {
    t.push_back(ArchiveValue::real(d));
    t.push_back(ArchiveValue::date(d));
  }
  for (size_t n : {size_t{0}, size_t{23}, size_t{24}, size_t{255}, size_t{256}, size_t{65535}, size_t{65536}}) {
    t.push_back(ArchiveValue::string(std::string(n, 'x')));
    t.push_back(ArchiveValue::bytes(std::string(n, '\xff')));
  }
  t.push_back(listOf(24));
  t.push_back(listOf(300));
  t.push_back(mapOf(24));
  t.push_back(mapOf(70000));
  t.push_back(ArchiveValue::null());
  t.push_back(ArchiveValue::boolean(false));
  t.push_back(ArchiveValue::set());
  t.push_back(ArchiveValue::intMap());
  t.push_back(ArchiveValue::map());
  t.push_back(object("Empty", {}));
  // Key order: bytewise, so "B" < "a" < "ab" < "\xc3\xa9".
  t.push_back(object("QKLUserInfo", {{"userId", ArchiveValue::integer(100001)},
                                     {"nickName", ArchiveValue::string("\xe5\xbc\xa0\xe8\x80\x81\xe5\xb8\x88")},
                                     {"a", ArchiveValue::null()},
                                     {"B", ArchiveValue::real(2.5)},
                                     {"ab", ArchiveValue::date(1700000000.25)},
                                     {"\xc3\xa9", mapOf(3)}}));
  t.push_back(ArchiveValue::list({
      ArchiveValue::set({ArchiveValue::string("a"), ArchiveValue::list({ArchiveValue::null()})}),
      ArchiveValue::intMap({{std::numeric_limits<int64_t>::min(), ArchiveValue::set()},
                            {-1, object("X", {{"$obj", ArchiveValue::string("not a tag")}})},
                            {70000, ArchiveValue::intMap({{0, ArchiveValue::bytes("")}})}}),
      ArchiveValue::map({{"$set", ArchiveValue::integer(1)}, {"", listOf(0)}}),
  }));
  return t;
}

TEST(KeyedArchiveBytes, WritesTheLibrarysBytesAndReadsThem) {
  for (const ArchiveValue& tree : trees()) {
    const std::string ours = qkl::archivedData(tree);
    const std::string theirs = libraryArchive(tree);
    ASSERT_EQ(ours, theirs) << toJson(tree).dump().substr(0, 200);

    std::optional<ArchiveValue> back = qkl::unarchiveValue(theirs);
    ASSERT_TRUE(back) << toJson(tree).dump().substr(0, 200);
    const bool isNaN = (tree.kind() == Kind::kDouble || tree.kind() == Kind::kDate) && std::isnan(tree.asDouble());
    if (isNaN) {
      EXPECT_EQ(back->kind(), tree.kind());
      EXPECT_TRUE(std::isnan(back->asDouble()));
    } else {
      EXPECT_EQ(*back, tree) << toJson(tree).dump().substr(0, 200);
      // Zero keeps its sign.
      if (tree.kind() == Kind::kDouble) {
        EXPECT_EQ(std::signbit(back->asDouble()), std::signbit(tree.asDouble()));
      }
    }
  }
}

// Forms the library reads but this writer never produces: longer heads than needed, half floats,
// integers standing for dates, repeated map keys (the last one holds).
TEST(KeyedArchiveBytes, ReadsOtherEncodingsOfTheSameDocument) {
  const std::string frame("\x83\x6bqkl-archive\x01", 14);
  struct Case {
    std::string body;
    ArchiveValue expected;
  };
  const Case cases[] = {
      {B("\x18\x05"), ArchiveValue::integer(5)},
      {B("\x1b\x00\x00\x00\x00\x00\x00\x00\x07"), ArchiveValue::integer(7)},
      {B("\x39\x01\x00"), ArchiveValue::integer(-257)},
      {B("\xf9\x3e\x00"), ArchiveValue::real(1.5)},
      {B("\xf9\x00\x01"), ArchiveValue::real(std::ldexp(1.0, -24))},
      {B("\xf9\xfc\x00"), ArchiveValue::real(-std::numeric_limits<double>::infinity())},
      {B("\xfb\x3f\xf8\x00\x00\x00\x00\x00\x00"), ArchiveValue::real(1.5)},
      {B("\xa1\x65$date\x1a\x65\x53\xf1\x00"), ArchiveValue::date(1700000000)},
      {B("\xa1\x65$date\x20"), ArchiveValue::date(-1)},
      {B("\x78\x01z"), ArchiveValue::string("z")},
      {B("\xa1\x64$map\xa2\x61k\x01\x61k\x02"), ArchiveValue::map({{"k", ArchiveValue::integer(2)}})},
      {B("\xa1\x65$imap\x82\x82\x01\xf6\x82\x01\xf5"),
       ArchiveValue::intMap({{1, ArchiveValue::boolean(true)}})},
  };
  for (const Case& c : cases) {
    std::optional<ArchiveValue> ours = qkl::unarchiveValue(frame + c.body);
    ASSERT_TRUE(ours) << Json::binary(std::vector<uint8_t>(c.body.begin(), c.body.end()));
    EXPECT_EQ(*ours, c.expected);
    EXPECT_EQ(libraryUnarchive(frame + c.body), c.expected);
  }
  // The version as a float of the same value.
  EXPECT_TRUE(qkl::unarchiveValue(B("\x83\x6bqkl-archive\xf9\x3c\x00\xf6")));
}

TEST(KeyedArchiveBytes, RefusesHostileBytes) {
  const std::string frame("\x83\x6bqkl-archive\x01", 14);
  const std::string bodies[] = {
      B("\x9b\x7f\xff\xff\xff\xff\xff\xff\xff"),  // a list of 2^63 items
      B("\x9a\xff\xff\xff\xff\xf6"),              // 4 billion items, one there
      B("\x5b\xff\xff\xff\xff\xff\xff\xff\xff"),  // a byte string of 2^64 - 1 bytes
      B("\x7a\x00\x01\x00\x00xx"),                // 65,536 bytes of text, two there
      B("\xa1\x64$map\xbb\x7f\xff\xff\xff\xff\xff\xff\xff"),
      B("\xa1\x65$imap\x9a\x10\x00\x00\x00"),
      B("\x1b\x80\x00\x00\x00\x00\x00\x00\x00"),  // 2^63: beyond int64
      B("\x3b\x80\x00\x00\x00\x00\x00\x00\x00"),  // -1 - 2^63
      B("\xc1\x01"),                              // tagged items
      B("\xd8\x40\x41x"),
      B("\x9f\xf6\xff"),                          // indefinite lengths
      B("\x7f\x61x\xff"),
      B("\xf7"),                                  // undefined, simple values, reserved
      B("\xf8\x20"),
      B("\x1c"),
      B("\xff"),
      // Wrong kinds inside the kind tags.
      B("\xa1\x65$date\x61x"),
      B("\xa1\x65$date\xf6"),
      B("\xa1\x64$set\xa0"),
      B("\xa1\x64$map\x80"),
      B("\xa1\x64$map\xa1\x01\xf6"),              // a map key that is no text
      B("\xa1\x64$obj\x82\x01\xa0"),
      B("\xa1\x64$obj\x81\x61X"),
      B("\xa1\x64$obj\x83\x61X\xa0\xf6"),
      B("\xa1\x65$imap\x81\x82\x61x\xf6"),
      B("\xa1\x65$imap\x81\x81\x01"),
      B("\xa1\x65$imap\x81\x82\x1b\x80\x00\x00\x00\x00\x00\x00\x00\xf6"),
      B("\xa1\x64$xyz\xf6"),                      // unknown tag
      B("\xa2\x64$set\x80\x61x\x80"),              // two entries
      B("\xa0"),
  };
  for (const std::string& body : bodies) {
    EXPECT_FALSE(qkl::unarchiveValue(frame + body)) << Json::binary(std::vector<uint8_t>(body.begin(), body.end()));
  }
  // Frames: wrong count, wrong magic, wrong version, trailing bytes.
  for (const std::string& bytes : {B("\x82\x6bqkl-archive\x01"), B("\x83\x6bqkl-archivX\x01\xf6"),
                                   B("\x83\x6bqkl-archive\x02\xf6"),
                                   B("\x83\x6bqkl-archive\xf9\x40\x00\xf6"), frame + "\xf6\xf6"}) {
    EXPECT_FALSE(qkl::unarchiveValue(bytes));
  }
}

ArchiveValue nested(int depth, Kind kind) {
  ArchiveValue v = ArchiveValue::null();
  for (int i = 0; i < depth; ++i) {
    switch (kind) {
      case Kind::kList:
        v = ArchiveValue::list({std::move(v)});
        break;
      case Kind::kMap:
        v = ArchiveValue::map({{"k", std::move(v)}});
        break;
      default:
        v = object("O", {{"f", std::move(v)}});
        break;
    }
  }
  return v;
}

TEST(KeyedArchiveBytes, NestingStopsAtTheLimit) {
  for (Kind kind : {Kind::kList, Kind::kMap, Kind::kObject}) {
    EXPECT_TRUE(qkl::unarchiveValue(qkl::archivedData(nested(qkl::kMaxArchiveDepth, kind))));
    EXPECT_FALSE(qkl::unarchiveValue(qkl::archivedData(nested(qkl::kMaxArchiveDepth + 1, kind))));
  }
  // A set's element array is a level of its own.
  ArchiveValue inSet = ArchiveValue::set({nested(qkl::kMaxArchiveDepth - 2, Kind::kList)});
  EXPECT_TRUE(qkl::unarchiveValue(qkl::archivedData(inSet)));
  inSet = ArchiveValue::set({nested(qkl::kMaxArchiveDepth - 1, Kind::kList)});
  EXPECT_FALSE(qkl::unarchiveValue(qkl::archivedData(inSet)));

  // Far deeper hostile nesting, as lists and as maps, is refused without exhausting the stack.
  std::string deep("\x83\x6bqkl-archive\x01", 14);
  deep.append(1000000, '\x81');
  deep += '\xf6';
  EXPECT_FALSE(qkl::unarchiveValue(deep));
  std::string deepMaps("\x83\x6bqkl-archive\x01", 14);
  for (int i = 0; i < 100000; ++i) deepMaps += B("\xa1\x64$map\xa1\x61k");
  deepMaps += '\xf6';
  EXPECT_FALSE(qkl::unarchiveValue(deepMaps));
}

// A planted store value: 199 nested list heads, each declaring as many items as bytes remain after
// it, then nulls, 4 KB in all. Only the innermost list holds what it declares; the reader must fail
// without allocating for the counts the outer lists declare.
TEST(KeyedArchiveBytes, DeclaredCountsAllocateNothingAhead) {
  auto listHead = [](size_t count) {
    std::string h;
    qkl::ArchiveWriter(h).beginList(count);
    return h;
  };
  std::string rest(3500, '\xf6');
  for (int level = 0; level < 199; ++level) rest = listHead(rest.size()) + rest;
  const std::string bytes = std::string("\x83\x6bqkl-archive\x01", 14) + rest;
  ASSERT_GT(bytes.size(), 4000u);

  gAllocated = 0;
  gCounting = true;
  const bool tree = qkl::unarchiveValue(bytes).has_value();
  const bool typed = qkl::unarchive<std::vector<std::vector<std::optional<int>>>>(bytes).has_value();
  gCounting = false;
  EXPECT_FALSE(tree);
  EXPECT_FALSE(typed);
  // Within the budget: what 4 KB of input may cost, far from what the declared counts ask for.
  EXPECT_LT(gAllocated.load(), size_t{2} << 20);
}

// Damaged copies of an archive read as the library reads them: whatever we take, it takes the same;
// whatever it takes in the canonical form, we take too.
TEST(KeyedArchiveBytes, DamagedBytesReadAsTheLibraryReadsThem) {
  const std::string good = qkl::archivedData(trees().back());
  std::mt19937 random(20240601);
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string bytes = good;
    const int flips = 1 + static_cast<int>(random() % 3);
    for (int i = 0; i < flips; ++i) bytes[random() % bytes.size()] = static_cast<char>(random() & 0xFF);
    if (round % 4 == 0) bytes.resize(random() % (bytes.size() + 1));

    std::optional<ArchiveValue> ours = qkl::unarchiveValue(bytes);
    std::optional<ArchiveValue> theirs = libraryUnarchive(bytes);
    if (ours) {
      ++accepted;
      ASSERT_TRUE(theirs) << round;
      // NaN compares unequal to itself; compare through the canonical bytes instead.
      EXPECT_EQ(qkl::archivedData(*ours), qkl::archivedData(*theirs)) << round;
    } else if (theirs && libraryArchive(*theirs) == bytes) {
      ADD_FAILURE() << "refused a canonical archive the library reads, round " << round;
    }
  }
  EXPECT_GT(accepted, 100);  // the damage left enough archives readable to compare
}

}  // namespace
