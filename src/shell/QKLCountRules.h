#ifndef QKL_SHELL_QKLCOUNTRULES_H_
#define QKL_SHELL_QKLCOUNTRULES_H_

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/vq/VqTypes.h"

// How the client reads a count record. Thread-safe (pure functions).
namespace QKLCountRules {

// The leading decimal integer of `value`: blanks skipped, an optional sign, digits; 0 for text
// that does not begin with a number and for none. Clamped to the 64-bit range.
int64_t integerValue(const std::optional<std::string>& value);

// True when the record lights a dot: type 1 with a value, type 2 whose value reads 1 or more,
// type 3 with a non-empty value.
bool shows(const VQCount& count);

// The content a locally made record shows: the first line of a bulleted text ("\n• ") up to its
// first full-width colon; a single line longer than 19 UTF-16 units is cut to 18 units and "...".
// The cut never ends inside a surrogate pair.
std::string shortContent(const std::string& content);

}  // namespace QKLCountRules

#endif  // QKL_SHELL_QKLCOUNTRULES_H_
