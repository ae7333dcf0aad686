/*
 * A share-sheet target that supplies the WeChat friend labels and icon and passes the prepared
 * item on through the base class.
 */
#ifndef QKL_SHARE_QKLWECHATACTIVITY_H_
#define QKL_SHARE_QKLWECHATACTIVITY_H_

#include "share/QKLSNSShareActivity.h"

namespace qkl {

// Shares to a WeChat friend.
class QKLWeChatActivity final : public QKLSNSShareActivity {
 public:
  std::string activityType() const override { return "QKLActivityTypeWeChatSession"; }
  std::string activityTitle() const override { return "微信好友"; }
  std::string activityImage() const override { return "icon_wechat"; }
  std::string eventName() const override { return "微信"; }
  // The platform code "wxsession" makes noticeText() name WeChat rather than QQ.
  void performActivity() override { shareTo("wxsession"); }
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLWECHATACTIVITY_H_
