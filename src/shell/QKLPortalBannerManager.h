#ifndef QKL_SHELL_QKLPORTALBANNERMANAGER_H_
#define QKL_SHELL_QKLPORTALBANNERMANAGER_H_

#include <memory>

#include "foundation/Subject.h"
#include "shell/QKLAutoScrollBannerModel.h"

// The school-portal banners of the messages tab, shared with the settings screen, which changes
// their pictures and announces the change on updatePortalBannerSuccesss.
// Main thread only.
class QKLPortalBannerManager {
 public:
  static QKLPortalBannerManager& shareInstance();

  const QKLBannerList& bannerList() const { return bannerList_; }
  void setBannerList(QKLBannerList list) { bannerList_ = std::move(list); }
  const qkl::Subject<bool>& updatePortalBannerSuccesss() const { return updatePortalBannerSuccesss_; }

 private:
  QKLPortalBannerManager() = default;

  QKLBannerList bannerList_;
  qkl::Subject<bool> updatePortalBannerSuccesss_;
};

#endif  // QKL_SHELL_QKLPORTALBANNERMANAGER_H_
