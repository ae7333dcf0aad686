#include "shell/QKLPortalBannerManager.h"

QKLPortalBannerManager& QKLPortalBannerManager::shareInstance() {
  static QKLPortalBannerManager* manager = new QKLPortalBannerManager();
  return *manager;
}
