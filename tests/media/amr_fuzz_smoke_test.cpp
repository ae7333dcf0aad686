// The AMR fuzzer's entry function over its seed corpus, mutations of valid recordings and random
// bytes: a short smoke run that keeps the readers honest in every ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "AmrFixtures.h"
#include "media/fuzz/AmrFuzzEntry.h"

namespace qkl {
namespace {

// Returns how many readings succeeded; the mutation rounds ignore it, since there the point is
// that the call returns.
int run(const Bytes& bytes) { return fuzz::convertAmr(bytes.data(), bytes.size()); }

TEST(AmrFuzzSmoke, CorpusFiles) {
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QKL_AMR_FUZZ_CORPUS_DIR)) {
    std::ifstream in(entry.path(), std::ios::binary);
    run(Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
    ++files;
  }
  // An empty corpus folder would otherwise pass without having tested anything.
  EXPECT_GT(files, 0);
}

TEST(AmrFuzzSmoke, MutatedAndRandomBytesNeverCrash) {
  // A fixed seed makes each run try the same inputs, so a failure can be repeated.
  std::mt19937 rng(20261214);
  std::vector<Bytes> seeds = {test::encodeToneFile(MR122, 440, 8), test::encodeToneFile(MR475, 300, 8),
                              test::threeGpFile(test::encodeToneFrames(MR795, 440, 8))};
  // Shows that the unchanged seeds are readable, so the mutations start from valid data.
  for (const Bytes& seed : seeds) EXPECT_GE(run(seed), 1);
  for (const Bytes& seed : seeds) {
    for (int round = 0; round < 1500; ++round) {
      Bytes bytes = seed;
      const int edits = 1 + static_cast<int>(rng() % 4);
      // A cut at position 0 empties the bytes; the next edit would then take a remainder by zero.
      for (int e = 0; e < edits && !bytes.empty(); ++e) {
        const size_t at = rng() % bytes.size();
        switch (rng() % 3) {
          case 0: bytes[at] = static_cast<uint8_t>(rng()); break;
          case 1: bytes.resize(at); break;
          // Inserting shifts all later bytes, which throws frame boundaries and box offsets out of
          // step.
          default: bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<uint8_t>(rng())); break;
        }
      }
      run(bytes);
    }
  }
  for (int round = 0; round < 500; ++round) {
    // Lengths run from 0 to 199, so empty input is covered too.
    Bytes bytes(rng() % 200);
    for (uint8_t& b : bytes) b = static_cast<uint8_t>(rng());
    run(bytes);
  }
}

}  // namespace
}  // namespace qkl
