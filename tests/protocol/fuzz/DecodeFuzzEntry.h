#ifndef QKL_TESTS_PROTOCOL_FUZZ_DECODEFUZZENTRY_H_
#define QKL_TESTS_PROTOCOL_FUZZ_DECODEFUZZENTRY_H_

#include <cstddef>
#include <cstdint>

namespace qkl::fuzz {

// Decodes arbitrary bytes as a reply envelope, a header and a struct with every container shape;
// whatever decodes is also written back, described, hashed and archived. Malformed input must end
// in a Thrift exception, never in a crash, a leak or an outsized allocation. Returns how many of
// the decodes succeeded.
int decodeAll(const uint8_t* data, size_t size);

}  // namespace qkl::fuzz

#endif  // QKL_TESTS_PROTOCOL_FUZZ_DECODEFUZZENTRY_H_
