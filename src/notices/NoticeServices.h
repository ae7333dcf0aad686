#ifndef QKL_NOTICES_NOTICESERVICES_H_
#define QKL_NOTICES_NOTICESERVICES_H_

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>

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
};

}  // namespace qkl

#endif  // QKL_NOTICES_NOTICESERVICES_H_
