/*
 * A share-sheet target that supplies the QQ labels and icon and passes the prepared item on
 * through the base class.
 */
#ifndef QKL_SHARE_QKLQQACTIVITY_H_
#define QKL_SHARE_QKLQQACTIVITY_H_

#include "share/QKLSNSShareActivity.h"

namespace qkl {

// Shares to a QQ friend.
class QKLQQActivity final : public QKLSNSShareActivity {
 public:
  std::string activityType() const override { return "QKLActivityTypeQQ"; }
  std::string activityTitle() const override { return "QQ好友"; }
  std::string activityImage() const override { return "icon_qq"; }
  std::string eventName() const override { return "QQ"; }
  // The platform code "qq" makes noticeText() name QQ.
  void performActivity() override { shareTo("qq"); }
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLQQACTIVITY_H_
