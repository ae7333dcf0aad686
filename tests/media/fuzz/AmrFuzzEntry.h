#ifndef QKL_TESTS_MEDIA_FUZZ_AMRFUZZENTRY_H_
#define QKL_TESTS_MEDIA_FUZZ_AMRFUZZENTRY_H_

#include <cstddef>
#include <cstdint>

namespace qkl::fuzz {

// Reads arbitrary bytes as an AMR recording, as a 3GP file and frame by frame from every
// position; damaged input must end in an error value, never in a crash, a read outside the bytes
// or an outsized allocation. Returns how many of the readings succeeded.
int convertAmr(const uint8_t* data, size_t size);

}  // namespace qkl::fuzz

#endif  // QKL_TESTS_MEDIA_FUZZ_AMRFUZZENTRY_H_
