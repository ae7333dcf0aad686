/*
 * Checks what jsonPost puts into an HttpRequest and when statusError turns a response into an
 * Error. Both are called directly on values built in the tests, so no request is sent.
 */
#include "platform/JsonRequest.h"

#include <gtest/gtest.h>

#include <string>

namespace qkl {
namespace {

// Handed to statusError as the maker of the error for a bad status; with the status in the reason,
// a test can see which status it was given.
Error answered(int status) { return Error{kAppErrorDomain, -1, "answered " + std::to_string(status), {}}; }

TEST(JsonRequestTest, PostCarriesTheDocumentAsJson) {
  const HttpRequest request = jsonPost("http://127.0.0.1:1/push/register", {{"token", "0a"}});
  EXPECT_EQ(request.method, HttpMethod::kPost);
  EXPECT_EQ(request.url, "http://127.0.0.1:1/push/register");
  EXPECT_EQ(findHttpHeader(request.headers, "content-type"), "application/json");
  EXPECT_EQ(std::string(request.body.begin(), request.body.end()), R"({"token":"0a"})");
  EXPECT_EQ(request.timeout, std::chrono::seconds(15));
}

TEST(JsonRequestTest, OnlyATransportErrorOrAStatusOtherThan200Fails) {
  HttpResponse response;
  const Error timedOut{kURLErrorDomain, kURLErrorTimedOut, "timed out", {}};
  // The transport's error wins over whatever status had arrived.
  response.statusCode = 200;
  EXPECT_EQ(statusError(response, timedOut, answered)->code, kURLErrorTimedOut);
  EXPECT_FALSE(statusError(response, std::nullopt, answered));
  // Success is exactly 200: even 204, a success code in HTTP, fails, and so does 0.
  for (int status : {0, 204, 302, 404, 502}) {
    response.statusCode = status;
    const auto failure = statusError(response, std::nullopt, answered);
    ASSERT_TRUE(failure) << status;
    EXPECT_EQ(failure->reason, "answered " + std::to_string(status));
  }
}

}  // namespace
}  // namespace qkl
