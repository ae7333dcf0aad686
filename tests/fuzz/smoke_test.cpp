// Every fuzz entry run over its seed corpus and a few thousand mutations of it: a short smoke run
// that keeps the readers of outside bytes honest in every ordinary test run, without clang.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/FuzzEntries.h"

namespace {

using Entry = int (*)(const uint8_t*, size_t);

struct Target {
  const char* name;  // also the corpus folder
  Entry entry;
  int mutations;  // in all; each run of the account entry builds a library and its queues
};

const Target kTargets[] = {
    {"archive", qkl::fuzz::fuzzKeyedArchive, 3000},
    {"account", qkl::fuzz::fuzzAccountReply, 400},
    {"plist", qkl::fuzz::fuzzInfoPlist, 3000},
    {"links", qkl::fuzz::fuzzLinkDetector, 3000},
};

void PrintTo(const Target& target, std::ostream* out) { *out << target.name; }

int run(Entry entry, const std::string& bytes) {
  return entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::vector<std::string> corpusOf(const char* name) {
  std::vector<std::string> seeds;
  for (const auto& file : std::filesystem::directory_iterator(std::filesystem::path(QKL_FUZZ_CORPUS_DIR) / name)) {
    std::ifstream in(file.path(), std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return seeds;
}

class FuzzSmoke : public ::testing::TestWithParam<Target> {};

TEST_P(FuzzSmoke, SeedsAreReadAndMutationsNeverCrash) {
  const Target& target = GetParam();
  std::vector<std::string> seeds = corpusOf(target.name);
  ASSERT_FALSE(seeds.empty());
  int accepted = 0;
  for (const std::string& seed : seeds) accepted += run(target.entry, seed) > 0 ? 1 : 0;
  EXPECT_GT(accepted, 0) << "no seed gets past the reader's first check";

  std::mt19937 rng(20261214);
  const int rounds = std::max<int>(1, target.mutations / static_cast<int>(seeds.size()));
  for (const std::string& seed : seeds) {
    for (int round = 0; round < rounds; ++round) {
      std::string bytes = seed;
      for (int edit = 1 + static_cast<int>(rng() % 4); edit > 0 && !bytes.empty(); --edit) {
        size_t at = rng() % bytes.size();
        switch (rng() % 4) {
          case 0: bytes[at] = static_cast<char>(rng()); break;
          case 1: bytes.resize(at); break;
          case 2: bytes.insert(at, 1, static_cast<char>(rng())); break;
          default: bytes.insert(at, bytes.substr(at, rng() % 16)); break;
        }
      }
      run(target.entry, bytes);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzSmoke, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) { return std::string(info.param.name); });

}  // namespace
