#ifndef QKL_TESTS_TESTDATA_H_
#define QKL_TESTS_TESTDATA_H_

#include <cstdlib>
#include <filesystem>

namespace qkl::test {

// A file of tests/data (certificates and keys of the loopback servers), found through
// QKL_SOURCE_DIR, which the test runner sets; else relative to the working folder.
inline std::filesystem::path dataFile(const char* name) {
  const char* source = std::getenv("QKL_SOURCE_DIR");
  return std::filesystem::path(source ? source : ".") / "tests" / "data" / name;
}

}  // namespace qkl::test

#endif  // QKL_TESTS_TESTDATA_H_
