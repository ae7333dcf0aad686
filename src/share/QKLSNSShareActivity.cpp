/*
 * Picks the share item out of the sheet's items and passes it to the installed share manager, so a
 * platform target only has to name its platform.
 */
#include "share/QKLSNSShareActivity.h"

#include "share/QKLShareManager.h"

namespace qkl {

bool QKLSNSShareActivity::canPerformWithActivityItems(const std::vector<std::shared_ptr<qkl::ProtocolStruct>>& items) {
  return !items.empty() && std::dynamic_pointer_cast<QKLShare>(items.front()) != nullptr;
}

void QKLSNSShareActivity::prepareWithActivityItems(const std::vector<std::shared_ptr<qkl::ProtocolStruct>>& items) {
  // An empty list or a first element of another type clears share_.
  share_ = items.empty() ? nullptr : std::dynamic_pointer_cast<QKLShare>(items.front());
}

void QKLSNSShareActivity::shareTo(const std::string& platform) {
  // Without a manager or an item nothing is posted, yet the target still finishes.
  if (auto manager = QKLShareManager::sharedInstance(); manager && share_) manager->share(*share_, platform);
  activityDidFinish(true);
}

}  // namespace qkl
