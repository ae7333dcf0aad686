/*
 * Answers questions about the signed-in user through the optional currentUser and storage
 * services, with a neutral value when one is missing: a null user or store, id 0, role -1.
 */
#include "homework/HomeworkServices.h"

#include "protocol/accounts/AccountsTypes.h"
#include "storage/QKLStorageManager.h"

namespace qkl {

Error badReplyError() { return Error{kURLErrorDomain, kURLErrorBadServerResponse, "服务器返回的数据有误", {}}; }

std::shared_ptr<QKLUserInfo> HomeworkServices::loginUser() const { return currentUser ? currentUser() : nullptr; }

int64_t HomeworkServices::loginUserId() const {
  const auto user = loginUser();
  return user ? user->userId() : 0;
}

int32_t HomeworkServices::role() const {
  const auto user = loginUser();
  return user ? user->role() : -1;
}

std::shared_ptr<KeyValueStore> HomeworkServices::userStore() const { return storage ? storage->userDB() : nullptr; }

}  // namespace qkl
