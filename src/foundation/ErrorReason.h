#ifndef QKL_FOUNDATION_ERRORREASON_H_
#define QKL_FOUNDATION_ERRORREASON_H_

#include <cstdint>
#include <optional>
#include <string>

#include "foundation/Error.h"

// The client's own errors and the text that screens show for any error.
// An error carries a failure reason for the user only when its userInfo holds
// kLocalizedFailureReasonKey; `reason` alone (such as the HTTP layer's transport detail) is for
// logs. Stateless and thread-safe.

inline constexpr const char* kLocalizedFailureReasonKey = "NSLocalizedFailureReason";

// An error of the app's domain with `code`, whose failure reason is `reason`, or the empty
// text when `reason` is none.
qkl::Error errorWithCode(int64_t code, const std::optional<std::string>& reason);

// The text to show for `error`: "网络连接失败" for code -1004 (whatever the domain), else its
// failure reason when it has one (even an empty one), else "网络错误(<code>)".
std::string errorMessage(const qkl::Error& error);

#endif  // QKL_FOUNDATION_ERRORREASON_H_
