/*
 * Splits addresses into parts and decides from them which pages are trusted and which requests are
 * connect requests. Both decisions parse the address first, then compare its lower-case host with
 * a settings list under the lock, so setSettings() takes effect from the next call.
 */
#include "web/WebEnvironment.h"

#include <algorithm>
#include <cctype>

namespace qkl {
namespace {

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// `host` must already be in lower case; only the list entries are lowered here. An empty list
// matches nothing.
bool contains(const std::vector<std::string>& hosts, const std::string& host) {
  return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) { return lower(h) == host; });
}

}  // namespace

WebAddress WebAddress::parse(const std::string& url) {
  WebAddress address;
  const auto colon = url.find("://");
  if (colon == std::string::npos || colon == 0) return address;
  const std::string scheme = url.substr(0, colon);
  if (!std::all_of(scheme.begin(), scheme.end(),
                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return address;
  }
  const size_t authorityStart = colon + 3;
  // The authority is cut off before "@" or ":" is searched for, so such characters in a path or
  // query cannot change the host.
  const size_t authorityEnd = url.find_first_of("/?#", authorityStart);
  std::string authority = url.substr(authorityStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                       : authorityEnd - authorityStart);
  // The last "@" ends the user part: "a@b@c" gives host "c".
  const auto at = authority.rfind('@');
  if (at != std::string::npos) {
    address.hasUserInfo = true;
    authority = authority.substr(at + 1);
  }
  std::string host = authority;
  // A bracketed IPv6 literal contains colons itself, so it is cut at "]" instead of at the port
  // colon. Without a closing bracket the host is empty, and both address checks refuse it.
  if (!host.empty() && host.front() == '[') {
    const auto close = host.find(']');
    host = close == std::string::npos ? std::string() : host.substr(0, close + 1);
  } else {
    const auto portColon = host.find(':');
    if (portColon != std::string::npos) host = host.substr(0, portColon);
  }
  address.scheme = lower(scheme);
  address.host = lower(host);
  if (authorityEnd != std::string::npos && url[authorityEnd] == '/') {
    const auto pathEnd = url.find_first_of("?#", authorityEnd);
    address.path = url.substr(authorityEnd, pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
  }
  return address;
}

WebEnvironment::WebEnvironment(WebSettings settings, StateSource source)
    : settings_(std::move(settings)), source_(std::move(source)) {}

WebSettings WebEnvironment::settings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

void WebEnvironment::setSettings(WebSettings settings) {
  std::lock_guard lock(mutex_);
  settings_ = std::move(settings);
}

WebClientState WebEnvironment::state() const {
  std::lock_guard lock(mutex_);
  return source_ ? source_() : WebClientState{};
}

bool WebEnvironment::isTrustedPage(const std::string& url) const {
  const WebAddress address = WebAddress::parse(url);
  if (address.scheme != "https" || address.host.empty() || address.hasUserInfo) return false;
  std::lock_guard lock(mutex_);
  return contains(settings_.allowedHosts, address.host);
}

bool WebEnvironment::isConnectRequest(const std::string& url) const {
  const WebAddress address = WebAddress::parse(url);
  if (address.scheme != "https" || address.host.empty() || address.hasUserInfo) return false;
  // rfind from position 0 tests the prefix only: "/connect/a" passes, "/a/connect" does not.
  if (address.path.rfind("/connect", 0) != 0) return false;
  std::lock_guard lock(mutex_);
  return contains(settings_.openPlatformHosts, address.host);
}

}  // namespace qkl
