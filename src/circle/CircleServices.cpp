/*
 * Gives the signed-in user's id, or 0 when there is none.
 */
#include "circle/CircleServices.h"

#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

int64_t CircleServices::loginUserId() const {
  auto user = loginUser ? loginUser() : nullptr;
  return user ? user->userId() : 0;
}

}  // namespace qkl
