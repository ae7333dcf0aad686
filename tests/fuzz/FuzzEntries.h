#ifndef QKL_TESTS_FUZZ_FUZZENTRIES_H_
#define QKL_TESTS_FUZZ_FUZZENTRIES_H_

#include <cstddef>
#include <cstdint>

// Entry functions of the fuzz targets of readers of outside bytes. Each takes arbitrary bytes,
// must end without a crash, a leak, undefined behaviour or an outsized allocation, and traps when
// one of the reader's own promises is broken. The libFuzzer programs (clang) and the smoke test
// (every compiler) call the same functions.
namespace qkl::fuzz {

// Keyed-archive bytes, through the public decoding interface only: the value tree, the typed
// forms the stores read, and the round trip of whatever decodes.
int fuzzKeyedArchive(const uint8_t* data, size_t size);

// Replies of the account service to every operation of the account library, through a scripted
// HTTP client. Byte 0 picks the operation, byte 1 the transport outcomes; the rest is split at NUL
// bytes into reply text 1, body 1, reply text 2, body 2. Each "@B" in a reply text becomes its
// body enciphered under the application key, so the fuzzer reaches the readers of reply bodies.
int fuzzAccountReply(const uint8_t* data, size_t size);

// Bytes of an Info.plist (XML or binary) read into a bundle, then its "AppConfig" read by the
// configuration manager and by the account library's deployment settings.
int fuzzInfoPlist(const uint8_t* data, size_t size);

// Text (any bytes, usually UTF-8) given to the link detector; the ranges it answers must lie in
// the text, in order, without overlap.
int fuzzLinkDetector(const uint8_t* data, size_t size);

}  // namespace qkl::fuzz

#endif  // QKL_TESTS_FUZZ_FUZZENTRIES_H_
