/*
 * A share-sheet target that supplies the Qzone labels and icon and passes the prepared item on
 * through the base class.
 */
#ifndef QKL_SHARE_QKLQZONEACTIVITY_H_
#define QKL_SHARE_QKLQZONEACTIVITY_H_

#include "share/QKLSNSShareActivity.h"

namespace qkl {

// Shares to Qzone.
class QKLQzoneActivity final : public QKLSNSShareActivity {
 public:
  std::string activityType() const override { return "QKLActivityTypeQzone"; }
  std::string activityTitle() const override { return "QQ空间"; }
  std::string activityImage() const override { return "icon_qzone"; }
  std::string eventName() const override { return "QQ空间"; }
  // The platform code "qzone" also makes noticeText() name QQ.
  void performActivity() override { shareTo("qzone"); }
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLQZONEACTIVITY_H_
