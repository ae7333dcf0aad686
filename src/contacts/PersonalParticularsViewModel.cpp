/*
 * Fetches a user's profile through a signal and works out what the signed-in user may do with that
 * person. The reply passes through take(), which stores it and sets the permissions, before the
 * subscriber hears of it.
 */
#include "contacts/PersonalParticularsViewModel.h"

#include "contacts/ContactPermissions.h"

qkl::Signal<std::shared_ptr<QKLGetUserProfileInfoRsp>> PersonalParticularsViewModel::getUserInfoWithUserID(int64_t userId) {
  using Reply = std::shared_ptr<QKLGetUserProfileInfoRsp>;
  std::weak_ptr<bool> alive = alive_;
  return qkl::Signal<Reply>::create([this, alive, userId](const qkl::Subscriber<Reply>& subscriber) -> qkl::Disposable {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    if (!sender_) {
      // An error, where a vanished view model just completes, so a subscriber can tell the two
      // apart.
      subscriber.sendError(qkl::Error{qkl::kAppErrorDomain, -1, "网络连接失败", {}});
      return qkl::Disposable();
    }
    auto request = std::make_shared<QKLGetUserProfileInfoReq>();
    request->setUserId(userId);
    qkl::Disposable sent = sender_(request).subscribe(
        [this, alive, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& value) {
          // Checked again here because the view model may have gone between the request and its
          // reply; take() writes to members.
          if (alive.expired()) return;
          auto reply = std::dynamic_pointer_cast<QKLGetUserProfileInfoRsp>(value);
          take(reply);
          subscriber.sendNext(reply);
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
    // Kept for the destructor as well as returned, so that both the subscriber and the view
    // model's end can stop the request.
    requests_.add(sent);
    return sent;
  });
}

void PersonalParticularsViewModel::take(const std::shared_ptr<QKLGetUserProfileInfoRsp>& reply) {
  userProfileInfo_ = reply;
  if (!reply || !reply->person()) return;
  std::shared_ptr<QKLUserInfo> me = loginUser_ ? loginUser_() : nullptr;
  const ContactPermissions permissions =
      ContactPermissions::decide(me ? me->userId() : 0, me ? me->role() : -1, *reply->person());
  haveCallFeature_ = permissions.call;
  haveChatFeature_ = permissions.chat;
}
