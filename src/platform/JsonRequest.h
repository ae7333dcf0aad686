#ifndef QKL_PLATFORM_JSONREQUEST_H_
#define QKL_PLATFORM_JSONREQUEST_H_

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "platform/HttpClient.h"

namespace qkl {

// The exchanges of the small JSON services the platform stand-ins talk to (push, feedback): a
// POST of one JSON document, and a reply that counts only with status 200.

// A POST of `body` to `url` as "application/json", idle limit 15 s.
HttpRequest jsonPost(const std::string& url, const nlohmann::json& body);

// What failed in one exchange: the transport's error as it came, else `statusFailure(status)` for
// a reply whose status is not 200, else nothing.
std::optional<Error> statusError(const HttpResponse& response, const std::optional<Error>& error,
                                 const std::function<Error(int status)>& statusFailure);

}  // namespace qkl

#endif  // QKL_PLATFORM_JSONREQUEST_H_
