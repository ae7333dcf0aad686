// libFuzzer driver for the AMR and 3GP readers; tests/media/fuzz/README.md says how to run it.
#include <cstddef>
#include <cstdint>

#include "media/fuzz/AmrFuzzEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qkl::fuzz::convertAmr(data, size);
  return 0;
}
