/*
 * Builds the JSON POST that callers hand to an HttpClient, and reduces the outcome of an exchange
 * to one optional error.
 */
#include "platform/JsonRequest.h"

#include <chrono>
#include <utility>

#include "foundation/Bytes.h"

namespace qkl {

HttpRequest jsonPost(const std::string& url, const nlohmann::json& body) {
  HttpRequest request;
  request.method = HttpMethod::kPost;
  request.url = url;
  request.headers = {{"Content-Type", "application/json"}};
  request.body = toBytes(body.dump());
  request.timeout = std::chrono::seconds(15);
  return request;
}

std::optional<Error> statusError(const HttpResponse& response, const std::optional<Error>& error,
                                 const std::function<Error(int status)>& statusFailure) {
  // The status is looked at only without a transport error; 201 or 204 then counts as a failure
  // too.
  if (error) return error;
  if (response.statusCode != 200) return statusFailure(response.statusCode);
  return std::nullopt;
}

}  // namespace qkl
