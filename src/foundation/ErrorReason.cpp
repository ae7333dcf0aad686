/*
 * Gives app errors their reason twice, as plain text and under the userInfo key that
 * errorMessage() looks up, after its fixed text for a refused connection.
 */
#include "foundation/ErrorReason.h"

#include <fmt/format.h>

qkl::Error errorWithCode(int64_t code, const std::optional<std::string>& reason) {
  const std::string text = reason.value_or("");
  return qkl::Error{qkl::kAppErrorDomain, code, text, {{kLocalizedFailureReasonKey, text}}};
}

std::string errorMessage(const qkl::Error& error) {
  if (error.code == qkl::kURLErrorCannotConnectToHost) return "网络连接失败";
  if (auto it = error.userInfo.find(kLocalizedFailureReasonKey); it != error.userInfo.end()) {
    return it->second;
  }
  return fmt::format("网络错误({})", error.code);
}
