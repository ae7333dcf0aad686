/*
 * Decides from the text of a photo address, without any name lookup, whether it may load. An
 * http(s) address is cut down to its authority and then its host; a public host passes, an
 * internal one needs an entry in the configured list. Anything else must be a file address that
 * resolves to a path below the staging folder.
 */
#include "common/FeedPhotoPolicy.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>


namespace qkl {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // std::tolower is undefined for negative values other than EOF, so each char is taken as
  // unsigned first.
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The host without its port or brackets.
std::string hostOf(const std::string& authority) {
  if (startsWith(authority, "[")) {
    const size_t end = authority.find(']');
    return end == std::string::npos ? authority : authority.substr(1, end - 1);
  }
  return authority.substr(0, authority.find(':'));
}

bool isInternalHost(const std::string& host) {
  if (host.empty() || host == "localhost" || host.ends_with(".localhost") || host == "::1" || host == "0.0.0.0") return true;
  if (host.find(':') != std::string::npos) {
    // IPv6: unique-local (fc00::/7), link-local (fe80::/10), mapped IPv4 and the unspecified address.
    return startsWith(host, "fc") || startsWith(host, "fd") || startsWith(host, "fe8") || startsWith(host, "fe9") ||
           startsWith(host, "fea") || startsWith(host, "feb") || startsWith(host, "::");
  }
  // A host of digits and dots is read as an IPv4 address; any other name is a public name.
  if (host.find_first_not_of("0123456789.") != std::string::npos) return false;
  int parts[4] = {0, 0, 0, 0};
  size_t index = 0;
  size_t start = 0;
  while (index < 4) {
    const size_t dot = host.find('.', start);
    parts[index++] = std::atoi(host.substr(start, dot == std::string::npos ? std::string::npos : dot - start).c_str());
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  // Short forms ("127.1", a single number) are unusual enough to be refused.
  if (index != 4) return true;
  const int a = parts[0];
  const int b = parts[1];
  // The second part decides the partial ranges: 172.31 counts as internal and 172.32 does not,
  // 100.127 does and 100.128 does not.
  return a == 0 || a == 10 || a == 127 || (a == 169 && b == 254) || (a == 172 && b >= 16 && b <= 31) ||
         (a == 192 && b == 168) || (a == 100 && b >= 64 && b <= 127);
}

}  // namespace

std::string httpAuthority(std::string_view url) {
  // Eight characters are enough to tell the longer scheme, and the slice is clamped for shorter
  // input.
  const std::string text = lower(url.substr(0, std::min<size_t>(url.size(), 8)));
  size_t skip = 0;
  if (startsWith(text, "http://")) skip = 7;
  else if (startsWith(text, "https://")) skip = 8;
  else return {};
  std::string_view rest = url.substr(skip);
  // The authority is cut off before the search for "@", so an "@" in the path or query cannot
  // change the host.
  rest = rest.substr(0, rest.find_first_of("/?#"));
  // Credentials before "@" name no host.
  const size_t at = rest.rfind('@');
  if (at != std::string_view::npos) rest = rest.substr(at + 1);
  return lower(rest);
}

bool feedPhotoUrlAllowed(std::string_view url, const std::vector<std::string>& trustedHosts,
                         const std::filesystem::path& stagingFolder, bool ownPlaceholder) {
  const std::string authority = httpAuthority(url);
  if (!authority.empty()) {
    if (!isInternalHost(hostOf(authority))) return true;
    // The whole authority is compared, so an entry with a port matches only an address that names
    // the same port.
    return std::any_of(trustedHosts.begin(), trustedHosts.end(),
                       [&](const std::string& trusted) { return !trusted.empty() && lower(trusted) == authority; });
  }
  if (!ownPlaceholder || stagingFolder.empty() || lower(url.substr(0, 7)) != "file://") return false;
  // Staged names need no escapes; an escaped address could hide "..".
  const std::string_view path = url.substr(7);
  if (path.empty() || path.front() != '/' || path.find_first_of("%?#") != std::string_view::npos) return false;
  std::error_code error;
  const std::filesystem::path file = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
  if (error) return false;
  const std::filesystem::path folder = std::filesystem::weakly_canonical(stagingFolder, error);
  if (error) return false;
  // Comparing path components, not characters, keeps /a/bc from counting as inside /a/b. The
  // folder must be used up and the file must have more left, so the folder itself is refused.
  const auto [folderEnd, fileAt] = std::mismatch(folder.begin(), folder.end(), file.begin(), file.end());
  return folderEnd == folder.end() && fileAt != file.end();
}

}  // namespace qkl
