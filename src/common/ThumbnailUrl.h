#ifndef QKL_COMMON_THUMBNAILURL_H_
#define QKL_COMMON_THUMBNAILURL_H_

#include <optional>
#include <string>
#include <string_view>

#include "platform/ObjectStorageConfig.h"

// Thumbnail addresses: the avatar and image hosts of the object storage serve an image at the
// size and screen scale that a suffix appended to its address names,
// "@<height>h_<width>w_1e_1c_1o_100Q_<scale>x.jpg" (points written without decimals, the scale
// truncated to a whole number), so lists download each picture at the size they show it.
// Thread-safe (no state).

namespace qkl {

// The hosts that resize: "<bucket>.<host[:port]>" of the avatar and image buckets. Only
// addresses that begin with "http://" and one of them get a suffix (a plain prefix test: the
// secure scheme and other hosts are left alone). Deployment values.
struct ImageHosts {
  std::string avatarHost;
  std::string imageHost;

  static ImageHosts fromObjectStorage(const ObjectStorageConfig& config);
  bool resizes(std::string_view url) const;
};

// The thumbnail address of `url` at the given size (points) and scale; `url` itself for other
// hosts; none for an empty address. Logs nothing.
std::optional<std::string> getOSSImgUrlStrWithWidth(std::string_view url, double width, double height, float scale,
                                                     const ImageHosts& hosts);

// The same for the image view of `width` x `height` points; an address of another host is
// logged as a warning ("未替换域名的图片:<url>") and returned unchanged.
std::optional<std::string> thumbnailUrlWithOriginUrl(std::string_view url, double width, double height, double scale,
                                                     const ImageHosts& hosts);

}  // namespace qkl

#endif  // QKL_COMMON_THUMBNAILURL_H_
