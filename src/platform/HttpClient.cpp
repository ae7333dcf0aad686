#include "platform/HttpClient.h"

#include "platform/CurlLibrary.h"

#include <strings.h>

#include <unordered_map>

namespace qkl {

const char* httpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::kGet:
      return "GET";
    case HttpMethod::kPost:
      return "POST";
    case HttpMethod::kPut:
      return "PUT";
  }
  return "GET";
}

std::optional<std::string> findHttpHeader(const HttpHeaders& headers, std::string_view name) {
  for (const auto& [field, value] : headers) {
    if (field.size() == name.size() && strncasecmp(field.data(), name.data(), name.size()) == 0) {
      return value;
    }
  }
  return std::nullopt;
}

namespace {

std::string parseHost(const std::string& url) {
  std::string host;
  // The host as curl itself reads it from the address it fetches.
  const CurlLibrary* curl = CurlLibrary::shared();
  if (curl == nullptr) return host;
  CURLU* parsed = curl->url();
  if (parsed == nullptr) return host;
  char* part = nullptr;
  if (curl->url_set(parsed, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK &&
      curl->url_get(parsed, CURLUPART_HOST, &part, 0) == CURLUE_OK) {
    host = part;
    curl->free(part);
  }
  curl->url_cleanup(parsed);
  return host;
}

// A client talks to a handful of addresses; the cache is emptied when it outgrows that.
constexpr size_t kMaxCachedHosts = 64;

}  // namespace

std::string hostOfUrl(const std::string& url) {
  thread_local std::unordered_map<std::string, std::string> hosts;
  if (auto found = hosts.find(url); found != hosts.end()) return found->second;
  std::string host = parseHost(url);
  if (hosts.size() >= kMaxCachedHosts) hosts.clear();
  hosts.emplace(url, host);
  return host;
}

}  // namespace qkl
