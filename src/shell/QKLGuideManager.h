#ifndef QKL_SHELL_QKLGUIDEMANAGER_H_
#define QKL_SHELL_QKLGUIDEMANAGER_H_

#include <optional>
#include <string>
#include <vector>

namespace qkl {

class UserDefaults;

// The guide pages shown after a fresh install and after every update: which images, whether the
// guide is due, and which page comes before or after another. The guide is due while the full
// version whose guide was last completed ("QKLCommonProfileManager_versionNumber") differs from
// the running one; a guide without images is never due (there would be no page to show).
// Main thread only.
class QKLGuideManager {
 public:
  static constexpr const char* kVersionKey = "QKLCommonProfileManager_versionNumber";

  struct Page {
    int pageIndex = 0;
    std::string imageName;
    bool showButton = false;  // the last page's enter button
  };

  // REQUIRES: `defaults` outlives the manager.
  QKLGuideManager(UserDefaults& defaults, std::optional<std::string> fullVersion, std::vector<std::string> imageNames);

  const std::vector<std::string>& imageNames() const { return imageNames_; }
  bool shouldShow() const;
  // Stores the running version as the completed guide's (nothing without a version).
  void hasShown();

  // None when `index` is not below the number of images.
  std::optional<Page> viewControllerAtIndex(int index) const;
  std::optional<Page> pageBefore(const Page& page) const;
  std::optional<Page> pageAfter(const Page& page) const;

 private:
  UserDefaults& defaults_;
  std::optional<std::string> fullVersion_;
  std::vector<std::string> imageNames_;
};

}  // namespace qkl

#endif  // QKL_SHELL_QKLGUIDEMANAGER_H_
