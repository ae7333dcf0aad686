/*
 * Posts the prepared share item to the class circle over the network session instead of through
 * the share manager. performActivity() builds the request with feedRequestFor() and keeps the
 * subscription in post_. Either answer first reports the target finished, then hands the outcome
 * text to show_.
 */
#include "share/QKLClassCircleActivity.h"

#include "foundation/ErrorReason.h"
#include "transport/QKLThriftSession.h"

namespace qkl {

QKLClassCircleActivity::QKLClassCircleActivity(const QKLThriftSession& session, TitleSource tabBar2, ShowResult show)
    : session_(session), tabBar2_(std::move(tabBar2)), show_(std::move(show)) {}

std::shared_ptr<QKLPostFeedReq> QKLClassCircleActivity::feedRequestFor(const std::shared_ptr<QKLShare>& item) {
  auto request = std::make_shared<QKLPostFeedReq>();
  request->setFeedType(1);
  request->setShare(item);
  const std::string jumpUrl = item && item->jumpUrl() ? *item->jumpUrl() : std::string();
  if (!jumpUrl.empty() && jumpUrl.substr(0, jumpUrl.find('?')) == "qkl://activity") {
    auto content = std::make_shared<QKLLinkText>();
    content->setText(std::string(kInvitationText));
    request->setContent(content);
  }
  return request;
}

void QKLClassCircleActivity::performActivity() {
  // Needs a shared_ptr owner; without one the weak pointer is empty and both answers are ignored.
  std::weak_ptr<QKLSNSShareActivity> weak = weak_from_this();
  post_ = session_.sendHttpRequest(feedRequestFor(share()))
              .subscribe(
                  [weak](const std::shared_ptr<qkl::ProtocolStruct>&) {
                    // The strong pointer also keeps show_ valid if the finish callback releases
                    // the target.
                    auto self = std::static_pointer_cast<QKLClassCircleActivity>(weak.lock());
                    if (!self) return;
                    self->activityDidFinish(true);
                    if (self->show_) self->show_(true, "分享成功！");
                  },
                  [weak](const Error& error) {
                    auto self = std::static_pointer_cast<QKLClassCircleActivity>(weak.lock());
                    if (!self) return;
                    self->activityDidFinish(true);
                    if (self->show_) self->show_(false, errorMessage(error));
                  });
}

}  // namespace qkl
