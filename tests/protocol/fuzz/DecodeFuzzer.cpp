// libFuzzer driver for the protocol decoder; see bench/README.md for how to build and run it.
#include <cstddef>
#include <cstdint>

#include "fuzz/DecodeFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qkl::fuzz::decodeAll(data, size);
  return 0;
}
