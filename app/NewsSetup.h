#ifndef QKL_APP_NEWSSETUP_H_
#define QKL_APP_NEWSSETUP_H_

#include <memory>

#include "news/screens/NewsScreenServices.h"
#include "shell/QKLAutoScrollBannerModel.h"

class ClientCore;

namespace qkl {

class QKLStatisticManager;

// What the news screens use, from the running `core`, the program's statistics and link
// navigator, and the shell's banners (`banners`). One news event hub serves every news screen of
// the program. `core` and `statistics` outlive the screens.
NewsScreenServices newsScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                      QKLAutoScrollBannerModel::Services banners);

// Banner strips of the shell's auto-scrolling banner, for the screens of other features.
BannerStripMaker bannerStripMaker(QKLAutoScrollBannerModel::Services banners);

}  // namespace qkl

#endif  // QKL_APP_NEWSSETUP_H_
