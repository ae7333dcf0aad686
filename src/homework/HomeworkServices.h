#ifndef QKL_HOMEWORK_HOMEWORKSERVICES_H_
#define QKL_HOMEWORK_HOMEWORKSERVICES_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "foundation/Signal.h"
#include "protocol/common/ProtocolStruct.h"

class KeyValueStore;
class QKLChannelCenter;
class QKLStorageManager;
class QKLTask;
class QKLUserInfo;

namespace qkl {

class QKLHomeworkManager;

// What the homework and review models use, handed to each when it is made. The app fills it
// from the running core; tests and the tour fill what they need. A missing sender fails each
// request with an error, never a crash; another missing service leaves its part out.
// Main thread only.
struct HomeworkServices {
  using ResponseSignal = Signal<std::shared_ptr<ProtocolStruct>>;
  // Sends one request to the message server (the service session's sendHttpRequest); replies and
  // errors arrive on the main thread.
  std::function<ResponseSignal(std::shared_ptr<ProtocolStruct>)> send;
  std::shared_ptr<QKLHomeworkManager> hub;
  // The signed-in user (nullptr when none).
  std::function<std::shared_ptr<QKLUserInfo>()> currentUser;
  // The stores: the homework list's cache and the teacher's last publication time.
  QKLStorageManager* storage = nullptr;
  // Homework just published by the composer.
  const QKLChannelCenter* channels = nullptr;
  std::function<void(const std::string& eventId, const std::map<std::string, std::string>& attributes)> statistic;
  // The upload of one photo file for a review submission; none: QKLUploadTask's staged upload.
  std::function<std::shared_ptr<QKLTask>(const std::filesystem::path& photo)> makeUploadTask;

  // `request` sent, its reply taken as a `Reply`; a reply of another kind fails as a bad server
  // response.
  template <class Reply>
  Signal<std::shared_ptr<Reply>> request(std::shared_ptr<ProtocolStruct> request) const;

  std::shared_ptr<QKLUserInfo> loginUser() const;
  int64_t loginUserId() const;
  // The signed-in user's role, -1 when nobody is signed in.
  int32_t role() const;
  // The user store open now; nullptr when nobody is signed in.
  std::shared_ptr<KeyValueStore> userStore() const;
  void record(const std::string& eventId) const {
    if (statistic) statistic(eventId, {});
  }
};

Error badReplyError();

template <class Reply>
Signal<std::shared_ptr<Reply>> HomeworkServices::request(std::shared_ptr<ProtocolStruct> request) const {
  if (!send) return Signal<std::shared_ptr<Reply>>::error(badReplyError());
  return send(std::move(request)).flattenMap([](const std::shared_ptr<ProtocolStruct>& reply) {
    auto typed = std::dynamic_pointer_cast<Reply>(reply);
    if (!typed) return Signal<std::shared_ptr<Reply>>::error(badReplyError());
    return Signal<std::shared_ptr<Reply>>::just(typed);
  });
}

}  // namespace qkl

#endif  // QKL_HOMEWORK_HOMEWORKSERVICES_H_
