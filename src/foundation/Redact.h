#ifndef QKL_FOUNDATION_REDACT_H_
#define QKL_FOUNDATION_REDACT_H_

#include <string>
#include <string_view>

namespace qkl {

// What logs and descriptions show in place of a secret.
inline constexpr std::string_view kRedacted = "<redacted>";

// The stand-in for a secret value in a log line or a description: tokens, refresh tokens,
// passwords and their digests, keys. Takes the value only so call sites read naturally; the
// value itself never reaches the result.
inline std::string redact(std::string_view /*secret*/) { return std::string(kRedacted); }

// True when a field or key named `name` holds a secret (token, password, pwd, secret, digest,
// or a cipher or application key such as "appKey"); the comparison ignores case. Descriptions of records use it to
// decide which values to redact.
bool isSecretName(std::string_view name);

// `value`, or kRedacted when `name` names a secret.
std::string redactedValue(std::string_view name, std::string_view value);

}  // namespace qkl

#endif  // QKL_FOUNDATION_REDACT_H_
