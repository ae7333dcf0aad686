#ifndef QKL_NOTICES_NOTICESERVICES_H_
#define QKL_NOTICES_NOTICESERVICES_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/ErrorReason.h"
#include "foundation/Signal.h"
#include "notices/NoticeRowMetrics.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"

class KeyValueStore;
class QKLChannelCenter;
class QKLReceiverListManager;
class QKLTask;
class QKLStorageManager;
class QKLUserInfo;
class VQCount;

namespace qkl {

// What the notice models and screens use, handed to each when it is made. The app fills it from
// the running core; tests and the tour fill what they need. A missing service leaves its action
// without effect, never a crash.
// Main thread only.
struct NoticeServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  // Sends one request to the message server (the service session's sendHttpRequest).
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> send;
  QKLStorageManager* storage = nullptr;
  // The signed-in user (nullptr when none).
  std::function<std::shared_ptr<QKLUserInfo>()> currentUser;
  const QKLChannelCenter* channels = nullptr;
  NoticeRowMetrics metrics;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;

  // The composer's: the author's classes (the class information's fetchClassList), the school's
  // receiver list, an upload task staging one photo file (none when it cannot be read), and
  // the messages tab's entry raised as if pushed.
  using ClassList = std::vector<std::shared_ptr<QKLClassInfo>>;
  std::function<Signal<std::shared_ptr<ClassList>>()> fetchClassList;
  std::shared_ptr<QKLReceiverListManager> receiverList;
  std::function<std::shared_ptr<QKLTask>(const std::filesystem::path& photo)> makeUploadTask;
  std::function<void(std::shared_ptr<VQCount>)> fakeRemoteNotice;

  std::shared_ptr<QKLUserInfo> loginUser() const;
  int64_t loginUserId() const;
  // The user store open now; nullptr when nobody is signed in. A reply is merged only into the
  // store its request was sent from.
  std::shared_ptr<KeyValueStore> userStore() const;
  void record(const std::string& eventId) const {
    if (statistic) statistic(eventId, {});
  }

  // Sends `request` for the model `owner` (which has `services()`): `handle(model, reply)` runs
  // only while the model lives and the user store open when the signal was subscribed is still
  // open, so a reply after a sign-out or role switch writes nothing. The signal completes or
  // fails as the request does, without a value.
  template <class Owner, class Handle>
  static Signal<bool> sendForThisUser(const std::weak_ptr<Owner>& owner, std::shared_ptr<ProtocolStruct> request,
                                      Handle handle);
};

template <class Owner, class Handle>
Signal<bool> NoticeServices::sendForThisUser(const std::weak_ptr<Owner>& owner, std::shared_ptr<ProtocolStruct> request,
                                             Handle handle) {
  auto self = owner.lock();
  if (!self || !self->services().send) return Signal<bool>::error(::errorWithCode(-1, std::string("网络错误")));
  auto send = self->services().send;
  return Signal<bool>::create([owner, send, request, handle](const Subscriber<bool>& subscriber) {
    auto self = owner.lock();
    const std::shared_ptr<KeyValueStore> store = self ? self->services().userStore() : nullptr;
    self.reset();
    return send(request).subscribe(
        [owner, store, handle](const std::shared_ptr<ProtocolStruct>& reply) {
          auto self = owner.lock();
          if (!self || self->services().userStore() != store) return;
          handle(*self, reply);
        },
        [subscriber](const Error& error) { subscriber.sendError(error); },
        [subscriber] { subscriber.sendCompleted(); });
  });
}

}  // namespace qkl

#endif  // QKL_NOTICES_NOTICESERVICES_H_
