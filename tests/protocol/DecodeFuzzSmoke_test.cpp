// The fuzzer's entry function, run over its seed corpus, mutations of valid replies and random
// bytes: a short smoke run that keeps the decoder honest in every ordinary test run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "fuzz/DecodeFuzzEntry.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/shapes/ShapesTypes.h"

namespace {

// Passes the length along with the pointer, so zero bytes inside the string count as input.
// ValidSeedsDecode is the one test that looks at the result; the others just need the call to
// return, because refusing bad bytes is a fair outcome.
int run(const std::string& bytes) {
  return qkl::fuzz::decodeAll(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::string validResponse() {
  auto header = std::make_shared<QKLHeader>();
  header->setRequestId(7);
  header->setRequestName("LoginReq");
  header->setExt(std::make_shared<std::map<std::string, std::string>>(
      std::map<std::string, std::string>{{"pointCard", "+5"}}));
  auto rsp = std::make_shared<QKLResponse>();
  rsp->setHeader(header);
  // The length is given because the literal holds zero bytes and would otherwise end after 08. The
  // eight bytes are themselves a struct: type 08 (i32), id 1, value 5, stop byte.
  rsp->setBody(std::string("\x08\x00\x01\x00\x00\x00\x05\x00", 8));
  rsp->setResult(QKLResult::initWithRetCode(0, "ok"));
  return rsp->encode();
}

std::string validShapes() {
  PTShapes s;
  s.setItems(std::make_shared<std::vector<std::shared_ptr<PTItem>>>(
      std::vector<std::shared_ptr<PTItem>>{PTItem::initWithId(1, "a"), PTItem::initWithId(2, std::nullopt)}));
  s.setLongSet(std::make_shared<std::set<int64_t>>(std::set<int64_t>{1, 2, 3}));
  s.setNames(std::make_shared<std::map<int64_t, std::string>>(std::map<int64_t, std::string>{{1, "x"}}));
  s.setReals(std::make_shared<std::vector<double>>(std::vector<double>{1.5, -0.0}));
  s.setText("t");
  return s.encode();
}

TEST(DecodeFuzzSmoke, CorpusFiles) {
  std::filesystem::path dir = QKL_FUZZ_CORPUS_DIR;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    run(bytes);
    ++files;
  }
  // An empty directory would otherwise let the test pass without decoding anything.
  EXPECT_GT(files, 0);
}

TEST(DecodeFuzzSmoke, ValidSeedsDecode) {
  EXPECT_GE(run(validResponse()), 1);
  EXPECT_GE(run(validShapes()), 1);
}

TEST(DecodeFuzzSmoke, MutatedAndRandomBytesNeverCrash) {
  // A fixed seed makes a failing round come back on the next run.
  std::mt19937 rng(20261214);
  const std::vector<std::string> seeds = {validResponse(), validShapes()};
  for (const std::string& seed : seeds) {
    for (int round = 0; round < 2000; ++round) {
      std::string bytes = seed;
      int edits = 1 + static_cast<int>(rng() % 4);
      for (int e = 0; e < edits; ++e) {
        size_t at = rng() % bytes.size();
        // Overwrites a byte, cuts the tail off or inserts a byte; a cut at 0 leaves nothing.
        switch (rng() % 3) {
          case 0: bytes[at] = static_cast<char>(rng()); break;
          case 1: bytes.resize(at); break;
          default: bytes.insert(at, 1, static_cast<char>(rng())); break;
        }
        // The next edit would take a remainder by size zero. This leaves just the edit loop, so
        // the empty string still goes to run.
        if (bytes.empty()) break;
      }
      run(bytes);
    }
  }
  for (int round = 0; round < 2000; ++round) {
    std::string bytes(rng() % 64, '\0');
    for (char& c : bytes) c = static_cast<char>(rng());
    run(bytes);
  }
}

}  // namespace
