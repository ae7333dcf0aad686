/*
 * Describes one share target through overrides that return its type, title, icon name and event
 * name, while performActivity hands the "wxtimeline" target to shareTo, which does the sharing.
 */
#ifndef QKL_SHARE_QKLCIRCLEACTIVITY_H_
#define QKL_SHARE_QKLCIRCLEACTIVITY_H_

#include "share/QKLSNSShareActivity.h"

namespace qkl {

// Shares to WeChat moments.
class QKLCircleActivity final : public QKLSNSShareActivity {
 public:
  std::string activityType() const override { return "QKLActivityTypeWechatTimeLine"; }
  std::string activityTitle() const override { return "微信朋友圈"; }
  std::string activityImage() const override { return "icon_friends"; }
  std::string eventName() const override { return "朋友圈"; }
  void performActivity() override { shareTo("wxtimeline"); }
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLCIRCLEACTIVITY_H_
