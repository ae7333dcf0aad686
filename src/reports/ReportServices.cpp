/*
 * Reads the signed-in user, the role and the cached behaviour configuration through optional
 * callbacks; an unset callback gives nullptr, and the role is then -1.
 */
#include "reports/ReportServices.h"

#include "protocol/accounts/AccountsTypes.h"

namespace qkl {

Error badReportsReply() {
  return Error{kURLErrorDomain, kURLErrorBadServerResponse, "服务器返回数据错误", {}};
}

std::shared_ptr<QKLUserInfo> ReportServices::loginUser() const { return currentUser ? currentUser() : nullptr; }

int32_t ReportServices::loginRole() const {
  auto user = loginUser();
  return user ? user->role() : -1;
}

std::shared_ptr<ReportServices::BehaviourConfig> ReportServices::cachedBehaviourConfig() const {
  return behaviourConfig ? behaviourConfig() : nullptr;
}

}  // namespace qkl
