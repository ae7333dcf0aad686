#ifndef QKL_PROFILE_QKLSETTINGVIEWMODEL_H_
#define QKL_PROFILE_QKLSETTINGVIEWMODEL_H_

#include <memory>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "profile/ProfileLayoutViewModel.h"

class QKLPostSchoolBackgroundImgRsp;
class QKLUploadTask;

namespace qkl {

struct RgbImage;

// The settings of the profile tab: password change, cache clearing, the about page and the
// version; school staff also change their school's portal picture here.
// Main thread only; its signals deliver on the main thread.
class QKLSettingViewModel : public ProfileLayoutViewModel {
 public:
  explicit QKLSettingViewModel(ProfileServices services);
  ~QKLSettingViewModel() override;

  void buildLayoutStorage() override;

  // Uploads the cropped picture itself to the image bucket, then posts its URL as the school's
  // portal picture. An upload error ends it with nothing posted.
  Signal<std::shared_ptr<QKLPostSchoolBackgroundImgRsp>> postPortalBannersWithImage(const RgbImage& image);
  // Posts the URLs as the school's portal pictures; on the reply the first banners take them,
  // in order, and the change is announced.
  Signal<std::shared_ptr<QKLPostSchoolBackgroundImgRsp>> postPortalBannersWithPhotoUrls(std::vector<std::string> urls);

  const std::vector<std::shared_ptr<QKLUploadTask>>& tasks() const { return tasks_; }

 private:
  void layoutPortalBannerEditor(ProfileSection& section);
  void portalPicked(const RgbImage& image);

  std::vector<std::shared_ptr<QKLUploadTask>> tasks_;
  ScopedDisposable posts_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_PROFILE_QKLSETTINGVIEWMODEL_H_
