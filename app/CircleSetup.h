#ifndef QKL_APP_CIRCLESETUP_H_
#define QKL_APP_CIRCLESETUP_H_

#include <memory>
#include <string>
#include <vector>

#include "circle/screens/CircleScreenServices.h"
#include "shell/QKLAutoScrollBannerModel.h"

class ClientCore;

namespace qkl {

class QKLStatisticManager;
class UserDefaults;
struct ObjectStorageConfig;

// The "host[:port]" authorities whose pictures posts may show although they name this machine or
// its network: the object storage's endpoint and its avatar and image buckets.
std::vector<std::string> trustedFeedPhotoHosts(const ObjectStorageConfig& storage);

// What the post rows of the class circle and the activities use, from the running `core`.
std::shared_ptr<FeedRowServices> feedRowServices(ClientCore& core);

// What the class circle's screens use, from the running `core` (which outlives the screens), the
// user defaults of the feature guides and the shell's banners (`banners`).
CircleScreenServices circleScreenServices(ClientCore& core, std::shared_ptr<QKLStatisticManager> statistics,
                                          UserDefaults* defaults, QKLAutoScrollBannerModel::Services banners);

}  // namespace qkl

#endif  // QKL_APP_CIRCLESETUP_H_
