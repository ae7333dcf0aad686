/*
 * Reads the signed-in user, his id and his store through the injected services, answering null or
 * 0 when one is not set.
 */
#include "notices/NoticeServices.h"

#include "protocol/accounts/AccountsTypes.h"
#include "storage/QKLStorageManager.h"

namespace qkl {

std::shared_ptr<QKLUserInfo> NoticeServices::loginUser() const { return currentUser ? currentUser() : nullptr; }

int64_t NoticeServices::loginUserId() const {
  const auto user = loginUser();
  return user ? user->userId() : 0;
}

std::shared_ptr<KeyValueStore> NoticeServices::userStore() const { return storage ? storage->userDB() : nullptr; }

}  // namespace qkl
