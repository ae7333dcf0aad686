/*
 * Sorts web requests into kinds, decides when client parameters may be added, builds the address
 * that carries them and answers app-scheme addresses from registered files. The functions keep
 * nothing between calls and work from the environment, client state or registry passed in.
 * mayAddClientParameters() has to be asked before changeRequset(), which adds the parameters to
 * whatever address it gets.
 */
#include "web/NSURLProtocolCustom.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>
#include <vector>

namespace qkl {

NSURLProtocolCustom::Kind NSURLProtocolCustom::canInitWithRequest(const WebEnvironment& environment,
                                                                  const std::string& url, bool marked) {
  // The mark outranks the address: a marked request gets kNone even with the app scheme.
  if (marked) return Kind::kNone;
  if (WebAddress::parse(url).scheme == "qkl") return Kind::kAppScheme;
  if (environment.isConnectRequest(url)) return Kind::kConnect;
  return Kind::kNone;
}

bool NSURLProtocolCustom::mayAddClientParameters(const WebEnvironment& environment, bool topFrameNavigation,
                                                 bool startedByClient, const std::string& initiator) {
  // Anything but a top-frame navigation is refused, even when the client started it. After that, a
  // start by the client or a trusted initiating page is enough.
  if (!topFrameNavigation) return false;
  return startedByClient || environment.isTrustedPage(initiator);
}

std::string NSURLProtocolCustom::percentEncode(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Works byte by byte, so a two-byte UTF-8 "é" becomes "%C3%A9". The unsigned type keeps c >> 4
  // within 0 to 15, the range of kHex.
  for (unsigned char c : text) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                            c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  return out;
}

std::string NSURLProtocolCustom::changeRequset(const std::string& url, const WebClientState& state) {
  // Every key is sent each time: without a user userId is 0, and without a token its value is
  // empty.
  const std::vector<std::pair<std::string, std::string>> params = {
      {"appId", state.appId},
      {"appKey", state.appKey},
      {"userId", std::to_string(state.user ? state.user->userId : 0)},
      {"versionCode", std::to_string(state.versionCode)},
      {"buildNum", std::to_string(state.buildNum)},
      {"token", state.token.value_or("")},
  };
  std::string joined;
  for (const auto& [key, value] : params) {
    if (!joined.empty()) joined += '&';
    joined += percentEncode(key) + "=" + percentEncode(value);
  }
  // A fragment stays at the end, after the query it belongs behind.
  const auto hash = url.find('#');
  const std::string base = url.substr(0, hash);
  const std::string fragment = hash == std::string::npos ? std::string() : url.substr(hash);
  // "p" gets '?', "p?x=1" gets '&', and "p?" or "p?x=1&" gets nothing, marked by '\0'. So
  // "p?x=1#top" becomes "p?x=1&appId=...#top". back() is reached only when base holds a '?', so
  // base is not empty there.
  const char joiner = base.find('?') == std::string::npos ? '?' : (base.back() == '?' || base.back() == '&' ? '\0' : '&');
  std::string result = base;
  if (joiner != '\0') result += joiner;
  return result + joined + fragment;
}

std::optional<NSURLProtocolCustom::AppSchemeAnswer> NSURLProtocolCustom::appSchemeAnswer(const WebFileRegistry& files,
                                                                                         const std::string& url) {
  const auto colon = url.find("://");
  if (colon == std::string::npos || WebAddress::parse(url).scheme != "qkl") return std::nullopt;
  std::string rest = url.substr(colon + 3);
  // Drops a single trailing slash, so "name/" is looked up as "name", while "name//" keeps one and
  // is refused below.
  if (!rest.empty() && rest.back() == '/') rest.pop_back();
  // The whole remainder must be one opaque name: no path, query, fragment, port or user part.
  if (rest.empty() || rest.find_first_of("/?#@:\\%") != std::string::npos) return std::nullopt;
  // The name serves only as a key into the registry, and the path opened is the one registered for
  // it.
  const auto path = files.find(rest);
  if (!path) return std::nullopt;
  AppSchemeAnswer answer;
  std::ifstream in(*path, std::ios::binary);
  // A registered file that cannot be opened still gives an answer, with nothing read into its
  // body; nullopt is kept for addresses that match no registered name.
  if (in) answer.body.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return answer;
}

}  // namespace qkl
