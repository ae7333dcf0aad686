// The keyed archive's byte form alone: a tree shaped like a cached list of 1,000 user records
// written to bytes and read back, against the same document through a general JSON/CBOR library.

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <string>

#include "foundation/KeyedArchive.h"

namespace {

using qkl::ArchiveValue;
using Json = nlohmann::json;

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

const ArchiveValue& users() {
  static const ArchiveValue tree = makeUsers(1000);
  return tree;
}

void BM_TreeToBytes(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(qkl::archivedData(users()));
  state.counters["bytes"] = static_cast<double>(qkl::archivedData(users()).size());
}

void BM_BytesToTree(benchmark::State& state) {
  const std::string bytes = qkl::archivedData(users());
  for (auto _ : state) benchmark::DoNotOptimize(qkl::unarchiveValue(bytes));
}

void BM_CopyTree(benchmark::State& state) {
  for (auto _ : state) {
    ArchiveValue copy = users();
    benchmark::DoNotOptimize(copy);
  }
}

// The library on the same bytes: parsing to its own document only, without building the tree.
void BM_LibraryParseBytes(benchmark::State& state) {
  const std::string bytes = qkl::archivedData(users());
  for (auto _ : state) benchmark::DoNotOptimize(Json::from_cbor(bytes));
}

BENCHMARK(BM_TreeToBytes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BytesToTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CopyTree)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LibraryParseBytes)->Unit(benchmark::kMicrosecond);

}  // namespace
