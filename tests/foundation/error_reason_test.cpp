/*
 * Fixes how an error stores its reason and which text a user gets to see for it. errorWithCode
 * builds errors of the app domain, and errorMessage turns an error of whatever domain into a
 * message.
 */
#include "foundation/ErrorReason.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorReason, ErrorsOfTheAppDomainCarryTheirReason) {
  const qkl::Error error = errorWithCode(-2, std::string("请求包与响应包不匹配"));
  EXPECT_EQ(error.domain, qkl::kAppErrorDomain);
  EXPECT_EQ(error.code, -2);
  EXPECT_EQ(error.reason, "请求包与响应包不匹配");
  EXPECT_EQ(error.userInfo.size(), 1u);
  EXPECT_EQ(error.userInfo.at(kLocalizedFailureReasonKey), "请求包与响应包不匹配");
}

// The order matters: code -1004 wins first, then the failure reason, then the code in brackets.
// The reason field alone is not shown: "gateway detail for logs" with no userInfo gives the text
// with 502.
TEST(ErrorReason, MessageRules) {
  struct Case {
    const char* what;
    qkl::Error error;
    std::string message;
  } cases[] = {
      {"cannot connect wins over a reason", errorWithCode(-1004, std::string("被忽略")), "网络连接失败"},
      {"cannot connect in any domain", qkl::Error{qkl::kURLErrorDomain, -1004, "detail", {}}, "网络连接失败"},
      {"own reason", errorWithCode(3002, std::string("此帐号不允许登陆")), "此帐号不允许登陆"},
      {"no reason given: empty, not the code", errorWithCode(7, std::nullopt), ""},
      {"no failure reason: the code",
       qkl::Error{"example.com", 502, "gateway detail for logs", {}}, "网络错误(502)"},
      {"transport error", qkl::Error{qkl::kURLErrorDomain, qkl::kURLErrorTimedOut, "timeout", {}},
       "网络错误(-1001)"},
  };
  for (const auto& c : cases) EXPECT_EQ(errorMessage(c.error), c.message) << c.what;
}

}  // namespace
