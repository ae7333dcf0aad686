/*
 * Wraps the request for a user's latest photos in a signal that does its work at each
 * subscription. The reply is stored before it is sent on, so a handler that reads fetchedAlbums()
 * already finds the new photos.
 */
#include "contacts/PersonInfoViewModel.h"

qkl::Signal<std::vector<std::string>> PersonInfoViewModel::fetchUserLatestAlbumWithUserID(int64_t userId) {
  using Photos = std::vector<std::string>;
  std::weak_ptr<bool> alive = alive_;
  return qkl::Signal<Photos>::create([this, alive, userId](const qkl::Subscriber<Photos>& subscriber) -> qkl::Disposable {
    // alive is tested before any member is touched, since the signal may be subscribed to after
    // the view model is gone.
    if (alive.expired() || !sender_) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    auto request = std::make_shared<QKLGetUserLatestAlbumReq>();
    request->setUserId(userId);
    qkl::Disposable sent = sender_(request).subscribe(
        [this, alive, subscriber](const std::shared_ptr<qkl::ProtocolStruct>& value) {
          if (alive.expired()) return;
          auto reply = std::dynamic_pointer_cast<QKLGetUserLatestAlbumRsp>(value);
          // A reply of another type or without photos counts as an empty list and replaces the
          // former photos.
          fetchedAlbums_ = reply && reply->photoUrls() ? *reply->photoUrls() : Photos();
          subscriber.sendNext(fetchedAlbums_);
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
    requests_.add(sent);
    return sent;
  });
}
