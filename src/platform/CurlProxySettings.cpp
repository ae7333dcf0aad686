/*
 * Takes the proxy variables out of the process environment into plain strings and picks one by URL
 * scheme.
 */
#include "platform/CurlProxySettings.h"

#include <strings.h>

#include <cstdlib>
#include <initializer_list>

namespace qkl {
namespace {

// The value of the first of `names` that is set, or none.
std::optional<std::string> firstSet(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    if (const char* value = std::getenv(name)) return std::string(value);
  }
  return std::nullopt;
}

}  // namespace

CurlProxySettings CurlProxySettings::fromEnvironment() {
  CurlProxySettings settings;
  const std::optional<std::string> all = firstSet({"all_proxy", "ALL_PROXY"});
  // With http_proxy unset, https_proxy set but empty and all_proxy "p:8080", http becomes "p:8080"
  // and https stays empty.
  settings.http = firstSet({"http_proxy"}).value_or(all.value_or(""));
  settings.https = firstSet({"https_proxy", "HTTPS_PROXY"}).value_or(all.value_or(""));
  settings.noProxy = firstSet({"no_proxy", "NO_PROXY"}).value_or("");
  return settings;
}

const std::string* CurlProxySettings::proxyFor(std::string_view scheme) const {
  // Comparing lengths first keeps "https" (5) from matching "http" (4) by prefix, and bounds the
  // read of a view that need not end in NUL.
  auto is = [&](const char* name) { return scheme.size() == std::char_traits<char>::length(name) &&
                                           ::strncasecmp(scheme.data(), name, scheme.size()) == 0; };
  if (is("http")) return &http;
  if (is("https")) return &https;
  return nullptr;
}

}  // namespace qkl
