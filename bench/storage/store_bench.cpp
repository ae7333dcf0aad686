// A cached list of 1,000 user records put into and read from a store (archive plus leveldb),
// against the same bytes put and read through leveldb alone: the cost of whole-value archiving.

#include <benchmark/benchmark.h>
#include <leveldb/db.h>

#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "protocol/accounts/AccountsTypes.h"
#include "storage/KeyValueStore.h"

namespace {

using Users = std::vector<std::shared_ptr<QKLUserInfo>>;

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

std::filesystem::path benchFolder(const char* name) {
  auto folder = std::filesystem::temp_directory_path() / ("qkl-bench-" + std::to_string(::getpid()) + "-" + name);
  std::filesystem::remove_all(folder);
  return folder;
}

const Users& users() {
  static const Users list = makeUsers(1000);
  return list;
}

void BM_StorePutUserList(benchmark::State& state) {
  const auto folder = benchFolder("put");
  auto store = KeyValueStore::openAt(folder, "store");
  for (auto _ : state) benchmark::DoNotOptimize(store->put("loginHistorys", users()));
  store.reset();
  std::filesystem::remove_all(folder);
}

void BM_StoreGetUserList(benchmark::State& state) {
  const auto folder = benchFolder("get");
  auto store = KeyValueStore::openAt(folder, "store");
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
  std::filesystem::create_directories(folder);
  leveldb::Options options;
  options.create_if_missing = true;
  options.compression = leveldb::kSnappyCompression;
  leveldb::DB* db = nullptr;
  leveldb::DB::Open(options, (folder / "raw").string(), &db);
  return std::unique_ptr<leveldb::DB>(db);
}

void BM_LevelDbPutBytes(benchmark::State& state) {
  const auto folder = benchFolder("rawput");
  auto db = openRaw(folder);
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
  const qkl::ArchiveValue tree = qkl::archiveEncode(users());
  for (auto _ : state) benchmark::DoNotOptimize(qkl::archiveDecode<Users>(tree));
}

void BM_RecordsToBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qkl::archivedDataOf(users()));
}

BENCHMARK(BM_StorePutUserList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelDbPutBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StoreGetUserList)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LevelDbGetBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RecordsToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BytesToArchiveTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ArchiveTreeToRecords)->Unit(benchmark::kMicrosecond);

}  // namespace
