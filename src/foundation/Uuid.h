#ifndef QKL_FOUNDATION_UUID_H_
#define QKL_FOUNDATION_UUID_H_

#include <cstddef>
#include <string>

namespace qkl {

// A new random (version 4) UUID in its 36-character text form with upper-case hexadecimal
// digits, e.g. "6F9619FF-8B86-4011-B42D-00C04FC964FF". Thread-safe.
std::string uuidString();

// The same form with lower-case digits (file names of staged uploads use it). Thread-safe.
std::string lowercaseUuidString();

// `length` characters drawn uniformly from A-Z, a-z and 0-9. Thread-safe.
std::string randomText(size_t length);

}  // namespace qkl

#endif  // QKL_FOUNDATION_UUID_H_
