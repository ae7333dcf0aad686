#ifndef QKL_PLATFORM_CURLPROXYSETTINGS_H_
#define QKL_PLATFORM_CURLPROXYSETTINGS_H_

#include <optional>
#include <string>
#include <string_view>

namespace qkl {

// The proxies the environment names, read once. Left to itself, libcurl scans the environment
// for them (five variables) on every transfer; the HTTP client reads them when it starts and
// sets them on each handle it configures instead, to the same effect.
//
// The variables and their order are libcurl's: "<scheme>_proxy", then its upper-case form
// (except HTTP_PROXY, which a CGI program's request may set), then "all_proxy" and "ALL_PROXY";
// the first one set wins, even when empty (no proxy). Hosts that "no_proxy" (else "NO_PROXY")
// names go direct. A value is used as libcurl would use it from the environment.
//
// A plain value; thread-compatible.
struct CurlProxySettings {
  // Reads the environment of the process as it is now.
  static CurlProxySettings fromEnvironment();

  // The proxy for a transfer to `scheme` ("http" or "https", any case): empty for none. Null for
  // other schemes, whose lookup is left to libcurl.
  const std::string* proxyFor(std::string_view scheme) const;

  std::string http;
  std::string https;
  std::string noProxy;
};

}  // namespace qkl

#endif  // QKL_PLATFORM_CURLPROXYSETTINGS_H_
