// A cached list of 1,000 user records put into and read from a store (archive plus leveldb),
// against leveldb plus a coder written by hand for exactly these records ("Direct"): the same
// bytes written from and read into the same records, with nothing general in between. The pair
// StoreGet / LevelDbGetDirect (and Put) is what bench/run.sh compares.

#include <benchmark/benchmark.h>
#include <leveldb/db.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "protocol/accounts/AccountsTypes.h"
#include "storage/KeyValueStore.h"

namespace {

using Users = std::vector<std::shared_ptr<QKLUserInfo>>;

// The records depend only on their index, so the two sides of a pair and repeated runs get equal
// input. The eleven fields set here are exactly those that directBytes writes. Setting another one
// changes the archive's bytes, so directBytes, kFieldOrder and readField have to follow, or the
// byte comparison in the direct benchmarks skips them.
Users makeUsers(int count) {
  Users users;
  users.reserve(count);
  for (int i = 0; i < count; ++i) {
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(100000 + i);
    user->setAccountName("account" + std::to_string(i));
    user->setNickName("张老师" + std::to_string(i));
    user->setAvatarURL("https://img.example.test/avatar/" + std::to_string(i) + ".jpg");
    user->setSchoolName("实验小学");
    user->setClassNames("一年级1班 一年级2班");
    user->setGender(i % 2);
    user->setRole(1);
    user->setSchoolId(77);
    user->setMobilePhone("1380000" + std::to_string(1000 + i));
    user->setAccountId(500000 + i);
    users.push_back(std::move(user));
  }
  return users;
}

// The process id keeps two bench processes apart, and the name keeps the benchmarks of one process
// apart. The library may call a benchmark function several times while it looks for an iteration
// count, so whatever an earlier call left is removed first. The returned folder does not exist
// yet.
std::filesystem::path benchFolder(const char* name) {
  auto folder = std::filesystem::temp_directory_path() / ("qkl-bench-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  return folder;
}

// Built on the first call and then shared by the benchmarks, which only read it.
const Users& users() {
  static const Users list = makeUsers(1000);
  return list;
}

void BM_StorePutUserList(benchmark::State& state) {
  const auto folder = benchFolder("put");
  auto store = KeyValueStore::openAt(folder, "store");
  for (auto _ : state) benchmark::DoNotOptimize(store->put("loginHistorys", users()));
  // The store is released before its folder is deleted, so that the database is not still open on
  // files that are going away. The other benchmarks keep the same order with db.reset().
  store.reset();
  std::filesystem::remove_all(folder);
}

void BM_StoreGetUserList(benchmark::State& state) {
  const auto folder = benchFolder("get");
  auto store = KeyValueStore::openAt(folder, "store");
  // Written ahead of the loop, so only the reads are timed.
  store->put("loginHistorys", users());
  for (auto _ : state) {
    auto back = store->get<Users>("loginHistorys");
    if (!back || back->size() != 1000) state.SkipWithError("list did not come back");
    benchmark::DoNotOptimize(back);
  }
  store.reset();
  std::filesystem::remove_all(folder);
}

// leveldb alone, with the store's options and the archive's bytes.
std::unique_ptr<leveldb::DB> openRaw(const std::filesystem::path& folder) {
  // leveldb creates its own directory but not the parents, and benchFolder leaves the folder
  // missing.
  std::filesystem::create_directories(folder);
  leveldb::Options options;
  options.create_if_missing = true;
  options.compression = leveldb::kSnappyCompression;
  leveldb::DB* db = nullptr;
  leveldb::DB::Open(options, (folder / "raw").string(), &db);
  // leveldb hands out a raw pointer that the caller owns; destroying the unique_ptr closes the
  // database.
  return std::unique_ptr<leveldb::DB>(db);
}

void BM_LevelDbPutBytes(benchmark::State& state) {
  const auto folder = benchFolder("rawput");
  auto db = openRaw(folder);
  // Archived once, outside the loop, so the loop times leveldb's Put and no encoding. Default
  // write options do not wait for the disk.
  const std::string bytes = qkl::archivedDataOf(users());
  for (auto _ : state) benchmark::DoNotOptimize(db->Put(leveldb::WriteOptions(), "loginHistorys", bytes));
  state.counters["bytes"] = static_cast<double>(bytes.size());
  db.reset();
  std::filesystem::remove_all(folder);
}

void BM_LevelDbGetBytes(benchmark::State& state) {
  const auto folder = benchFolder("rawget");
  auto db = openRaw(folder);
  db->Put(leveldb::WriteOptions(), "loginHistorys", qkl::archivedDataOf(users()));
  // Kept across iterations so that its capacity is reused: this times the lookup and the copy,
  // with no decoding. BM_LevelDbGetDirect takes a new string each time instead.
  std::string out;
  for (auto _ : state) benchmark::DoNotOptimize(db->Get(leveldb::ReadOptions(), "loginHistorys", &out));
  db.reset();
  std::filesystem::remove_all(folder);
}

// Where a get's time goes: the bytes into an archive tree, and the tree into records.
void BM_BytesToArchiveTree(benchmark::State& state) {
  const std::string bytes = qkl::archivedDataOf(users());
  for (auto _ : state) benchmark::DoNotOptimize(qkl::unarchiveValue(bytes));
}

void BM_ArchiveTreeToRecords(benchmark::State& state) {
  // The tree is made once from the records, without passing through bytes, so the loop holds only
  // the decoding step.
  const qkl::ArchiveValue tree = qkl::archiveEncode(users());
  for (auto _ : state) benchmark::DoNotOptimize(qkl::archiveDecode<Users>(tree));
}

void BM_RecordsToBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qkl::archivedDataOf(users()));
}

// ---- the hand-written coder of the same bytes ----

class DirectWriter {
 public:
  // Appends to the caller's string, which must outlive the writer.
  explicit DirectWriter(std::string& out) : out_(out) {}
  // Writes a CBOR head: the kind in the top three bits, and in the low five either n itself or 24,
  // 25 or 26 for one, two or four big-endian bytes that follow. The shortest form is needed to
  // match the archive's bytes. For example head(4, 1000) gives 0x80 | 25 = 0x99, then 0x03 0xE8.
  void head(uint8_t major, uint64_t n) {
    const auto m = static_cast<uint8_t>(major << 5);
    if (n < 24) {
      out_.push_back(static_cast<char>(m | n));
    } else if (n <= 0xFF) {
      out_.push_back(static_cast<char>(m | 24));
      out_.push_back(static_cast<char>(n));
    } else if (n <= 0xFFFF) {
      out_.push_back(static_cast<char>(m | 25));
      out_.push_back(static_cast<char>(n >> 8));
      out_.push_back(static_cast<char>(n));
    } else {
      // Four bytes hold n up to 2^32 - 1, which covers the bench's largest value, account id
      // 500999. The id 500000 becomes 1A 00 07 A1 20.
      out_.push_back(static_cast<char>(m | 26));
      for (int shift = 24; shift >= 0; shift -= 8) out_.push_back(static_cast<char>(n >> shift));
    }
  }
  // The length counts bytes, not characters: in UTF-8 each Chinese character of these records
  // takes three.
  void text(std::string_view s) {
    head(3, s.size());
    out_.append(s);
  }
  // A negative v is stored as -1 - v under kind 1, so -1 becomes 0 and -5 becomes 4 (byte 0x24).
  // Unlike plain negation, this cannot overflow for the smallest int64_t.
  void integer(int64_t v) { v >= 0 ? head(0, static_cast<uint64_t>(v)) : head(1, static_cast<uint64_t>(-1 - v)); }
  void field(std::string_view key, int64_t v) {
    text(key);
    integer(v);
  }
  // The value must be set, because it is dereferenced unchecked; makeUsers sets each string
  // written here.
  void field(std::string_view key, const std::optional<std::string>& v) {
    text(key);
    text(*v);
  }

 private:
  std::string& out_;
};

// The bench's records only: eleven set fields, keys in archive order.
std::string directBytes(const Users& list) {
  std::string out;
  DirectWriter w(out);
  // The outermost value is an array of three: the marker text, the integer 1 and the list of
  // records.
  w.head(4, 3);
  w.text("qkl-archive");
  w.integer(1);
  w.head(4, list.size());
  for (const auto& u : list) {
    // Each record is a map with the single key "$obj", whose value is an array of two: the class
    // name and the map of fields.
    w.head(5, 1);
    w.text("$obj");
    w.head(4, 2);
    w.text("QKLUserInfo");
    // The count goes out before the entries, so it must equal the number of field calls below. One
    // too many and a reader would take the next record's head for a key.
    w.head(5, 11);
    w.field("accountId", u->accountId());
    w.field("accountName", u->accountName());
    w.field("avatarURL", u->avatarURL());
    w.field("classNames", u->classNames());
    w.field("gender", u->gender());
    w.field("mobilePhone", u->mobilePhone());
    w.field("nickName", u->nickName());
    w.field("role", u->role());
    w.field("schoolId", u->schoolId());
    w.field("schoolName", u->schoolName());
    w.field("userId", u->userId());
  }
  return out;
}

// Walks forward over bytes it does not own. The buffer must outlive the reader and the views that
// text() returns. Input that is cut short or of an unexpected kind ends in a runtime_error.
class DirectReader {
 public:
  explicit DirectReader(std::string_view bytes) : p_(bytes.data()), end_(bytes.data() + bytes.size()) {}
  // The reverse of DirectWriter::head. From 99 03 E8 it takes kind 4 and info 25, hence a width of
  // 1 << 1 = 2 bytes, and returns 0x03E8 = 1000.
  uint64_t head(uint8_t& major) {
    need(1);
    const auto first = static_cast<uint8_t>(*p_++);
    major = first >> 5;
    const uint8_t info = first & 0x1F;
    if (info < 24) return info;
    // Eight-byte and indefinite-length heads are refused; DirectWriter produces neither.
    if (info > 26) throw std::runtime_error("head");
    const int width = 1 << (info - 24);
    need(static_cast<size_t>(width));
    uint64_t n = 0;
    for (int i = 0; i < width; ++i) n = (n << 8) | static_cast<uint8_t>(*p_++);
    return n;
  }
  uint64_t expect(uint8_t major) {
    uint8_t m;
    const uint64_t n = head(m);
    if (m != major) throw std::runtime_error("kind");
    return n;
  }
  // Returns a view into the input, so comparing a key allocates nothing; values to be kept are
  // copied into strings by the callers.
  std::string_view text() {
    const uint64_t n = expect(3);
    need(n);
    std::string_view s(p_, n);
    p_ += n;
    return s;
  }
  int64_t integer() {
    uint8_t m;
    const uint64_t n = head(m);
    if (m > 1) throw std::runtime_error("kind");
    // head returns at most 32 bits, so neither the cast nor the subtraction can overflow.
    return m == 0 ? static_cast<int64_t>(n) : -1 - static_cast<int64_t>(n);
  }

 private:
  void need(uint64_t n) const {
    // Compares with the bytes left rather than forming p_ + n, which could run past the buffer for
    // a large n.
    if (n > static_cast<uint64_t>(end_ - p_)) throw std::runtime_error("truncated");
  }
  const char* p_;
  const char* end_;
};

// The position is the case number in readField, so the two must be changed together.
constexpr std::array<std::string_view, 11> kFieldOrder = {"accountId", "accountName", "avatarURL", "classNames",
                                                          "gender",    "mobilePhone", "nickName",  "role",
                                                          "schoolId",  "schoolName",  "userId"};

// The field at `index` of kFieldOrder.
void readField(DirectReader& r, QKLUserInfo& u, uint64_t index) {
  // The key has already been consumed; this reads just the value. The index must be below 11,
  // which the caller checks, since the default case takes whatever is not listed.
  switch (index) {
    case 0: u.setAccountId(r.integer()); break;
    case 1: u.setAccountName(std::string(r.text())); break;
    case 2: u.setAvatarURL(std::string(r.text())); break;
    case 3: u.setClassNames(std::string(r.text())); break;
    case 4: u.setGender(static_cast<int32_t>(r.integer())); break;
    case 5: u.setMobilePhone(std::string(r.text())); break;
    case 6: u.setNickName(std::string(r.text())); break;
    case 7: u.setRole(static_cast<int32_t>(r.integer())); break;
    case 8: u.setSchoolId(r.integer()); break;
    case 9: u.setSchoolName(std::string(r.text())); break;
    default: u.setUserId(r.integer()); break;
  }
}

// Reads in exactly the order directBytes writes. The marker, the integer and the class name are
// read only to move past them.
Users directRecords(std::string_view bytes) {
  DirectReader r(bytes);
  r.expect(4);
  r.text();
  r.integer();
  const uint64_t count = r.expect(4);
  Users list;
  list.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    r.expect(5);
    r.text();
    r.expect(4);
    r.text();
    const uint64_t fields = r.expect(5);
    auto u = std::make_shared<QKLUserInfo>(qkl::kNoDefaults);
    for (uint64_t f = 0; f < fields; ++f) {
      const std::string_view key = r.text();
      // Keys come in archive order: the expected one is tried first, as the store's decoder does
      // with its ordered-key hint; the chain below takes any other order.
      if (f < kFieldOrder.size() && key == kFieldOrder[f]) {
        readField(r, *u, f);
        continue;
      }
      // An unknown key throws, as the reader has no way to skip a value of unknown kind.
      if (key == "accountId") u->setAccountId(r.integer());
      else if (key == "accountName") u->setAccountName(std::string(r.text()));
      else if (key == "avatarURL") u->setAvatarURL(std::string(r.text()));
      else if (key == "classNames") u->setClassNames(std::string(r.text()));
      else if (key == "gender") u->setGender(static_cast<int32_t>(r.integer()));
      else if (key == "mobilePhone") u->setMobilePhone(std::string(r.text()));
      else if (key == "nickName") u->setNickName(std::string(r.text()));
      else if (key == "role") u->setRole(static_cast<int32_t>(r.integer()));
      else if (key == "schoolId") u->setSchoolId(r.integer());
      else if (key == "schoolName") u->setSchoolName(std::string(r.text()));
      else if (key == "userId") u->setUserId(r.integer());
      else throw std::runtime_error("key");
    }
    list.push_back(std::move(u));
  }
  return list;
}

void BM_LevelDbPutDirect(benchmark::State& state) {
  if (directBytes(users()) != qkl::archivedDataOf(users())) state.SkipWithError("the direct writer's bytes differ");
  const auto folder = benchFolder("directput");
  auto db = openRaw(folder);
  for (auto _ : state) {
    // Encoding is inside the loop, as it is for the store's put, so the pair compares encoder plus
    // leveldb on both sides.
    benchmark::DoNotOptimize(db->Put(leveldb::WriteOptions(), "loginHistorys", directBytes(users())));
  }
  db.reset();
  std::filesystem::remove_all(folder);
}

// The two sides of the get pair read the same records from the same bytes.
bool sameRecords(const Users& a, const Users& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // Compares contents: decoded records are new objects, so their pointers would differ.
    if (!a[i]->isEqual(*b[i])) return false;
  }
  return true;
}

void BM_LevelDbGetDirect(benchmark::State& state) {
  const auto folder = benchFolder("directget");
  auto db = openRaw(folder);
  // Stores the archive's own bytes rather than directBytes, so this side does not depend on the
  // direct writer.
  db->Put(leveldb::WriteOptions(), "loginHistorys", qkl::archivedDataOf(users()));
  if (!sameRecords(directRecords(qkl::archivedDataOf(users())), users())) {
    state.SkipWithError("the direct reader's records differ");
  }
  for (auto _ : state) {
    std::string bytes;
    db->Get(leveldb::ReadOptions(), "loginHistorys", &bytes);
    // The records own copies of their strings, so they do not refer to bytes once decoded.
    Users back = directRecords(bytes);
    if (back.size() != 1000) state.SkipWithError("list did not come back");
    benchmark::DoNotOptimize(back);
  }
  db.reset();
  std::filesystem::remove_all(folder);
}

// The encoders alone, without the memtable copy and the log write that dominate a put.
void BM_DirectBytes(benchmark::State& state) {
  if (directBytes(users()) != qkl::archivedDataOf(users())) state.SkipWithError("the direct writer's bytes differ");
  for (auto _ : state) benchmark::DoNotOptimize(directBytes(users()));
}

// One unit throughout lets the figures be set against each other: StoreGetUserList less
// LevelDbGetBytes is roughly the cost of unarchiving.
BENCHMARK(BM_StorePutUserList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelDbPutDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelDbGetDirect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelDbPutBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreGetUserList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelDbGetBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordsToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BytesToArchiveTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArchiveTreeToRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
