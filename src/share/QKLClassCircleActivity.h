#ifndef QKL_SHARE_QKLCLASSCIRCLEACTIVITY_H_
#define QKL_SHARE_QKLCLASSCIRCLEACTIVITY_H_

#include <functional>
#include <optional>
#include <string>

#include "foundation/Disposable.h"
#include "share/QKLSNSShareActivity.h"

class QKLThriftSession;

namespace qkl {

// Posts the item into the class circle as a shared-link feed, at once (not queued), and shows
// how it went. The answer is taken only while the target exists.
// Main thread only.
class QKLClassCircleActivity final : public QKLSNSShareActivity {
 public:
  using TitleSource = std::function<std::optional<std::string>()>;
  // Shows the outcome: success with "分享成功！", or failure with the error's display text.
  using ShowResult = std::function<void(bool success, const std::string& text)>;

  static constexpr const char* kInvitationText = "我创建了一个新活动，快来参加吧！";

  QKLClassCircleActivity(const QKLThriftSession& session, TitleSource tabBar2, ShowResult show);

  std::string activityType() const override { return "QKLActivityTypeClassCircle"; }
  // The title the signed-in user's second tab has now.
  std::string activityTitle() const override { return tabBar2_ ? tabBar2_().value_or("") : ""; }
  std::string activityImage() const override { return "icon_class"; }
  std::string eventName() const override { return "班级圈"; }
  void performActivity() override;

  // The feed request for `item`: the invitation text only for the activity link.
  static std::shared_ptr<QKLPostFeedReq> feedRequestFor(const std::shared_ptr<QKLShare>& item);

 private:
  const QKLThriftSession& session_;
  TitleSource tabBar2_;
  ShowResult show_;
  Disposable post_;
};

}  // namespace qkl

#endif  // QKL_SHARE_QKLCLASSCIRCLEACTIVITY_H_
