// libFuzzer driver of one entry of FuzzEntries.h, named by QKL_FUZZ_ENTRY at build time.
#include <cstddef>
#include <cstdint>

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qkl::fuzz::QKL_FUZZ_ENTRY(data, size);
  return 0;
}
