/*
 * Builds thumbnail addresses by appending a size suffix to images on the two storage hosts.
 * ImageHosts is derived from the storage configuration, and its resizes() decides for both address
 * functions whether the suffix is added or the address is returned as it is.
 */
#include "common/ThumbnailUrl.h"

#include <cstdio>

#include "foundation/Log.h"

namespace qkl {
namespace {

// The height comes before the width: 40 wide, 30 high at scale 2 appends
// "@30h_40w_1e_1c_1o_100Q_2x.jpg".
std::string withSuffix(std::string_view url, double width, double height, double scale) {
  char suffix[160];
  std::snprintf(suffix, sizeof suffix, "@%0.fh_%0.fw_1e_1c_1o_100Q_%dx.jpg", height, width, static_cast<int>(scale));
  return std::string(url) + suffix;
}

// substr stops at the end of the text, so a text shorter than the prefix simply compares unequal.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

}  // namespace

ImageHosts ImageHosts::fromObjectStorage(const ObjectStorageConfig& config) {
  std::string_view host = config.endpoint;
  const size_t marker = host.find("://");
  if (marker != std::string_view::npos) host = host.substr(marker + 3);
  // Drops any path after the host and keeps a port. Without a slash, find gives npos and the whole
  // text stays.
  host = host.substr(0, host.find('/'));
  // An empty bucket gives an empty host, which resizes() must skip, since an empty prefix would
  // match every address.
  auto hostOf = [host](const std::string& bucket) { return bucket.empty() ? std::string() : bucket + "." + std::string(host); };
  return ImageHosts{hostOf(config.avatarBucket), hostOf(config.imageBucket)};
}

bool ImageHosts::resizes(std::string_view url) const {
  if (!startsWith(url, "http://")) return false;
  std::string_view rest = url.substr(7);
  return (!avatarHost.empty() && startsWith(rest, avatarHost)) || (!imageHost.empty() && startsWith(rest, imageHost));
}

std::optional<std::string> getOSSImgUrlStrWithWidth(std::string_view url, double width, double height, float scale,
                                                     const ImageHosts& hosts) {
  if (url.empty()) return std::nullopt;
  if (!hosts.resizes(url)) return std::string(url);
  return withSuffix(url, width, height, scale);
}

std::optional<std::string> thumbnailUrlWithOriginUrl(std::string_view url, double width, double height, double scale,
                                                     const ImageHosts& hosts) {
  if (url.empty()) return std::nullopt;
  if (!hosts.resizes(url)) {
    QKL_LOG_WARNING("未替换域名的图片:{}", url);
    return std::string(url);
  }
  return withSuffix(url, width, height, scale);
}

}  // namespace qkl
