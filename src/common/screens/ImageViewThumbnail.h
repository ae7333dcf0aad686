#ifndef QKL_COMMON_SCREENS_IMAGEVIEWTHUMBNAIL_H_
#define QKL_COMMON_SCREENS_IMAGEVIEWTHUMBNAIL_H_

#include <optional>
#include <string>

#include "common/ThumbnailUrl.h"
#include "ui/Image.h"
#include "ui/ImageView.h"

// Loading pictures into image views: at the view's size and the screen's scale on the resizing
// hosts (thumbnail addresses), and with failure logging.
// Main thread only.

namespace qkl {

// The resizing hosts of this deployment; the application shell sets them at start from the
// object-storage configuration. Until then no address resizes.
void setThumbnailHosts(ImageHosts hosts);
const ImageHosts& thumbnailHosts();

// The thumbnail address of `url` for `view`'s current size and pixel density (lay the view out
// first); `url` for other hosts (logged); none for an empty address.
std::optional<std::string> thumbnailUrlWithOriginUrl(const ImageView& view, const std::string& url);
// Loads that address into `view` (no placeholder). An empty address empties the view, so that a
// reused cell never keeps the picture of the row it showed before.
void oss_setURLString(ImageView& view, const std::string& url);
// Loads `url` with `placeholder` shown meanwhile; a failed load is logged as
// "url:<url> - error:<reason>" and leaves the placeholder.
void qkl_setImageWithURL(ImageView& view, const std::string& url, const Image& placeholder = Image());

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_IMAGEVIEWTHUMBNAIL_H_
