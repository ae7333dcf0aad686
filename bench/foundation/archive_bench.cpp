// The keyed archive's byte form alone: a tree shaped like a cached list of 1,000 user records
// written to bytes and read back, against the same tree read through a general JSON/CBOR library's
// stream reader.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "foundation/KeyedArchive.h"

namespace {

using qkl::ArchiveValue;
using Json = nlohmann::json;

// Each value depends only on the index or is constant, so the encoded bytes are the same on every
// run. Record 3, for example, gets userId 100003, gender 1 and mobilePhone 13800001003.
ArchiveValue makeUsers(int count) {
  ArchiveValue::List users;
  users.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    ArchiveValue user = ArchiveValue::object("QKLUserInfo");
    user.setField("userId", ArchiveValue::integer(100000 + i));
    user.setField("accountName", ArchiveValue::string("account" + std::to_string(i)));
    user.setField("nickName", ArchiveValue::string("\xe5\xbc\xa0\xe8\x80\x81\xe5\xb8\x88" + std::to_string(i)));
    user.setField("avatarURL", ArchiveValue::string("https://img.example.test/avatar/" + std::to_string(i) + ".jpg"));
    user.setField("schoolName", ArchiveValue::string("school"));
    user.setField("classNames", ArchiveValue::string("class 1, class 2"));
    user.setField("gender", ArchiveValue::integer(i % 2));
    user.setField("role", ArchiveValue::integer(1));
    user.setField("schoolId", ArchiveValue::integer(77));
    user.setField("mobilePhone", ArchiveValue::string("1380000" + std::to_string(1000 + i)));
    user.setField("accountId", ArchiveValue::integer(500000 + i));
    users.push_back(std::move(user));
  }
  return ArchiveValue::list(std::move(users));
}

// Built on the first call and then shared by const reference, so the benchmarks measure the same
// tree and none of them can alter it for the next.
const ArchiveValue& users() {
  static const ArchiveValue tree = makeUsers(1000);
  return tree;
}

void BM_TreeToBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qkl::archivedData(users()));
  // Encodes once more after the loop has ended, so taking the size adds nothing to the measured
  // time.
  state.counters["bytes"] = static_cast<double>(qkl::archivedData(users()).size());
}

void BM_BytesToTree(benchmark::State& state) {
  // Encoded before the loop, so only the reading is timed.
  const std::string bytes = qkl::archivedData(users());
  for (auto _ : state) benchmark::DoNotOptimize(qkl::unarchiveValue(bytes));
}

void BM_CopyTree(benchmark::State& state) {
  for (auto _ : state) {
    // The copy dies at the end of each pass, so the figure covers freeing the tree as well as
    // copying it.
    ArchiveValue copy = users();
    benchmark::DoNotOptimize(copy);
  }
}

// The library's CBOR stream reader (its SAX interface) building the same tree as ours: the same
// bytes in, the same value out, so only the reading differs. Its document parser (from_cbor) would
// build a larger and different tree, which says nothing about ours.
class TreeBuilder : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return put(ArchiveValue()); }
  bool boolean(bool v) override { return put(ArchiveValue::boolean(v)); }
  bool number_integer(number_integer_t v) override { return put(ArchiveValue::integer(v)); }
  // CBOR encodes non-negative integers as their own type, so ids such as 100000 arrive here and
  // only negative ones reach number_integer.
  bool number_unsigned(number_unsigned_t v) override { return put(ArchiveValue::integer(static_cast<int64_t>(v))); }
  bool number_float(number_float_t v, const string_t&) override { return put(ArchiveValue::real(v)); }
  bool string(string_t& v) override { return put(ArchiveValue::string(std::move(v))); }
  bool binary(binary_t& v) override { return put(ArchiveValue::bytes(std::string(v.begin(), v.end()))); }

  // Decides the role from the parent before pushing. For an object, the outer map is a wrapper
  // keyed "$obj", its array is marked objectPayload, and the map that follows the class name (one
  // item already stored) holds the fields. A map directly under "$map" also holds fields; other
  // maps are wrappers.
  bool start_object(std::size_t) override {
    // A map is a kind's one-entry wrapper, or the fields of a map or an object.
    Frame frame;
    frame.role = Frame::kWrapper;
    if (!frames_.empty()) {
      const Frame& parent = frames_.back();
      if ((parent.role == Frame::kWrapper && parent.key == "$map") ||
          (parent.role == Frame::kArray && parent.objectPayload && parent.items.size() == 1)) {
        frame.role = Frame::kFields;
      }
    }
    frames_.push_back(std::move(frame));
    return true;
  }
  // The key waits in the open frame until its value is complete, which may be many nested events
  // later.
  bool key(string_t& k) override {
    frames_.back().key = std::move(k);
    return true;
  }
  // The frame is popped before put runs, so the finished value lands in the parent. Returning
  // false, as for an unknown kind, stops the parse and makes libraryTree return nullopt.
  bool end_object() override {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    if (frame.role == Frame::kFields) return put(ArchiveValue::map(std::move(frame.entries)));
    ArchiveValue& v = frame.wrapped;
    if (frame.key == "$obj") {
      // The payload must be exactly the class name and the field map. The fields were already
      // gathered as a plain map, so their entries are moved into the object.
      if (v.kind() != ArchiveValue::Kind::kList || v.items().size() != 2) return false;
      ArchiveValue object = ArchiveValue::object(v.items()[0].asString());
      object.entries() = std::move(v.items()[1].entries());
      return put(std::move(object));
    }
    if (frame.key == "$date") {
      // A date's number may be stored as an integer or a float, and both become a double.
      return put(ArchiveValue::date(v.kind() == ArchiveValue::Kind::kInteger ? static_cast<double>(v.asInteger())
                                                                             : v.asDouble()));
    }
    if (frame.key == "$set") return put(ArchiveValue::set(std::move(v.items())));
    if (frame.key == "$map") return put(std::move(v));
    if (frame.key == "$imap") {
      ArchiveValue::IntMap entries;
      // Each item is a two-item list, so [7, x] becomes the entry 7 to x.
      for (ArchiveValue& pair : v.items()) entries.emplace(pair.items()[0].asInteger(), std::move(pair.items()[1]));
      return put(ArchiveValue::intMap(std::move(entries)));
    }
    return false;
  }
  bool start_array(std::size_t n) override {
    Frame frame;
    frame.role = Frame::kArray;
    // Must be read before the push, while the back of the stack is still the parent.
    frame.objectPayload = !frames_.empty() && frames_.back().role == Frame::kWrapper && frames_.back().key == "$obj";
    // The library passes the largest size_t for an array of unknown length, and reserving that
    // would throw.
    if (n != static_cast<std::size_t>(-1)) frame.items.reserve(n);
    frames_.push_back(std::move(frame));
    return true;
  }
  bool end_array() override {
    Frame frame = std::move(frames_.back());
    frames_.pop_back();
    return put(ArchiveValue::list(std::move(frame.items)));
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

  // The archive's root: the third item of ["qkl-archive", 1, root].
  std::optional<ArchiveValue> root() {
    if (result_.kind() != ArchiveValue::Kind::kList || result_.items().size() != 3) return std::nullopt;
    // Moves the root out of the builder, so call this once per parse.
    return std::move(result_.items()[2]);
  }

 private:
  struct Frame {
    enum Role { kArray, kWrapper, kFields } role = kArray;
    bool objectPayload = false;  // the [className, fields] of an object
    ArchiveValue::List items;    // kArray
    ArchiveValue::Map entries;   // kFields
    std::string key;             // kWrapper: the kind; kFields: the entry being read
    ArchiveValue wrapped;        // kWrapper: its one value
  };

  // Every finished value, scalar or container, passes through here to the innermost open frame.
  // With no frame open, it is the whole document.
  bool put(ArchiveValue v) {
    if (frames_.empty()) {
      result_ = std::move(v);
      return true;
    }
    Frame& top = frames_.back();
    switch (top.role) {
      case Frame::kArray: top.items.push_back(std::move(v)); break;
      // A repeated key keeps its last value. The key is moved out, and key() sets it again before
      // the next value.
      case Frame::kFields: top.entries.insert_or_assign(std::move(top.key), std::move(v)); break;
      case Frame::kWrapper: top.wrapped = std::move(v); break;
    }
    return true;
  }

  std::vector<Frame> frames_;
  ArchiveValue result_;
};

// A new builder for each call, since parsing fills its state and root() empties it.
std::optional<ArchiveValue> libraryTree(const std::string& bytes) {
  TreeBuilder builder;
  if (!Json::sax_parse(bytes, &builder, nlohmann::detail::input_format_t::cbor)) return std::nullopt;
  return builder.root();
}

void BM_LibraryParseBytes(benchmark::State& state) {
  const std::string bytes = qkl::archivedData(users());
  const auto peer = libraryTree(bytes);
  const auto ours = qkl::unarchiveValue(bytes);
  // Checked once before timing: both readers must succeed and agree with each other and with the
  // source tree. Otherwise the benchmark is reported as an error and its loop does not run.
  if (!peer || !ours || !(*peer == *ours) || !(*ours == users())) state.SkipWithError("the two readers' trees differ");
  for (auto _ : state) benchmark::DoNotOptimize(libraryTree(bytes));
}

BENCHMARK(BM_TreeToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BytesToTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryParseBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
