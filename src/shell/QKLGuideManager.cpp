/*
 * Decides whether the guide is due by comparing the stored version with the running one, and
 * builds its pages from the image list by index. shouldShow() stays true until hasShown() stores
 * the running version.
 */
#include "shell/QKLGuideManager.h"

#include "platform/UserDefaults.h"

namespace qkl {

QKLGuideManager::QKLGuideManager(UserDefaults& defaults, std::optional<std::string> fullVersion,
                                 std::vector<std::string> imageNames)
    : defaults_(defaults), fullVersion_(std::move(fullVersion)), imageNames_(std::move(imageNames)) {}

bool QKLGuideManager::shouldShow() const {
  if (imageNames_.empty()) return false;
  return defaults_.stringForKey(kVersionKey) != fullVersion_;
}

void QKLGuideManager::hasShown() {
  if (!fullVersion_) return;
  defaults_.setString(*fullVersion_, kVersionKey);
}

std::optional<QKLGuideManager::Page> QKLGuideManager::viewControllerAtIndex(int index) const {
  // The sign is tested first, because a negative index cast to size_t would become huge. Both
  // neighbour lookups rely on this check at the ends.
  if (index < 0 || static_cast<size_t>(index) >= imageNames_.size()) return std::nullopt;
  // With three images, only index 2 gets the button.
  return Page{index, imageNames_[static_cast<size_t>(index)], static_cast<size_t>(index) + 1 == imageNames_.size()};
}

std::optional<QKLGuideManager::Page> QKLGuideManager::pageBefore(const Page& page) const {
  if (page.pageIndex < 1) return std::nullopt;
  return viewControllerAtIndex(page.pageIndex - 1);
}

std::optional<QKLGuideManager::Page> QKLGuideManager::pageAfter(const Page& page) const {
  return viewControllerAtIndex(page.pageIndex + 1);
}

}  // namespace qkl
