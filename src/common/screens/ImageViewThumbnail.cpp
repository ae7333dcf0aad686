/*
 * Keeps one process-wide set of resizing hosts and uses it to turn a picture's address into one
 * sized for the view that will show it. qkl_setImageWithURL() bypasses that step and loads the
 * address as given.
 */
#include "common/screens/ImageViewThumbnail.h"

#include "foundation/Log.h"

namespace qkl {
namespace {

ImageHosts& hosts() {
  // Allocated once and never freed, so it stays usable while other statics are destroyed at exit.
  static auto* installed = new ImageHosts;
  return *installed;
}

}  // namespace

void setThumbnailHosts(ImageHosts value) { hosts() = std::move(value); }

const ImageHosts& thumbnailHosts() { return hosts(); }

std::optional<std::string> thumbnailUrlWithOriginUrl(const ImageView& view, const std::string& url) {
  return thumbnailUrlWithOriginUrl(url, view.width(), view.height(), view.devicePixelRatioF(), hosts());
}

void oss_setURLString(ImageView& view, const std::string& url) {
  std::optional<std::string> thumbnail = thumbnailUrlWithOriginUrl(view, url);
  if (!thumbnail) {
    // No picture to load: the view shows none rather than the one it showed before.
    view.setImage(Image());
    return;
  }
  view.setImageURL(*thumbnail);
}

void qkl_setImageWithURL(ImageView& view, const std::string& url, const Image& placeholder) {
  // The address is captured by value because the callback may run after the caller's string is
  // gone.
  view.setImageURL(url, placeholder, [url](const std::optional<Error>& error) {
    if (error) QKL_LOG_WARNING("url:{} - error:{}", url, error->reason);
  });
}

}  // namespace qkl
