/*
 * Gives the activity view models one route to the user, the clock, the message server and picture
 * upload, with defaults where a service was not supplied. Typed requests pass through send, and
 * badReply supplies the error for a reply of the wrong type. Failures come back as error signals,
 * so callers meet them on their error path.
 */
#include "activity/ActivityServices.h"

#include <any>
#include <chrono>

#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/common/ProtocolStruct.h"
#include "taskqueue/QKLUploadTask.h"

namespace qkl {

int64_t ActivityServices::myId() const {
  std::shared_ptr<QKLUserInfo> user = me();
  return user ? user->userId() : 0;
}

int32_t ActivityServices::role() const {
  std::shared_ptr<QKLUserInfo> user = me();
  return user ? user->role() : -1;
}

int64_t ActivityServices::nowSeconds() const {
  if (now) return now();
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

Error ActivityServices::badReply() { return Error{kAppErrorDomain, -1, "unexpected reply", {}}; }

ActivityServices::ResponseSignal ActivityServices::send(std::shared_ptr<ProtocolStruct> request) const {
  if (!sender) return ResponseSignal::error(Error{kAppErrorDomain, -1, "no session", {}});
  return sender(std::move(request));
}

Signal<std::string> ActivityServices::uploadImage(const RgbImage& image) const {
  if (upload) return upload(image);
  std::shared_ptr<QKLUploadTask> task = QKLUploadTask::taskWithImage(image);
  if (!task) return Signal<std::string>::error(errorWithCode(-1, std::string("图片保存失败")));
  // The task lives until its upload ends.
  return task->resume().flattenMap([task](const std::any& value) {
    // The pointer form of any_cast gives nullptr for a value of another type, where the reference
    // form would throw. A wrong type and an empty URL thus both end as the upload error.
    const std::string* url = std::any_cast<std::string>(&value);
    if (url == nullptr || url->empty()) return Signal<std::string>::error(errorWithCode(-1, std::string("上传失败")));
    return Signal<std::string>::just(*url);
  });
}

}  // namespace qkl
