#ifndef QKL_ACCOUNT_PASSWORD_H_
#define QKL_ACCOUNT_PASSWORD_H_

#include <string_view>

namespace qkl {

// The keystroke check of password fields: every byte of `text` is an ASCII letter or digit. The
// empty text passes (a field may be cleared). Thread-safe.
bool validatePassword(std::string_view text);

}  // namespace qkl

#endif  // QKL_ACCOUNT_PASSWORD_H_
