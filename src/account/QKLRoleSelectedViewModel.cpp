/*
 * Reads the account's roles from the profile for display and carries out the switch to another
 * one. A row is a position in the list roleList() returns at that moment, so it holds only while
 * the profile's list is unchanged. The switch checks the row, cancels other requests, remembers
 * the current session and sends the request. The reply then either sets the new login user or
 * brings the old session back.
 */
#include "account/QKLRoleSelectedViewModel.h"

#include "account/QKLSessionRollback.h"
#include "foundation/ErrorReason.h"
#include "foundation/Log.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "transport/QKLThriftSession.h"

QKLRoleSelectedViewModel::QKLRoleSelectedViewModel(Services services) : services_(std::move(services)) {}

QKLUserProfileManager::UserList QKLRoleSelectedViewModel::roleList() const {
  const auto& roles = services_.profile->roleList();
  return roles ? *roles : QKLUserProfileManager::UserList();
}

int64_t QKLRoleSelectedViewModel::selectedIndex() const {
  auto user = services_.profile->loginUser();
  const auto roles = roleList();
  // Without a login user the loop body never runs, and the result is 0 just as for a user not in
  // the list.
  for (size_t i = 0; user && i < roles.size(); ++i) {
    if (roles[i] && roles[i]->userId() == user->userId()) return static_cast<int64_t>(i);
  }
  return 0;
}

std::optional<std::string> QKLRoleSelectedViewModel::roleNameWithIndexPath(int64_t row) const {
  const auto roles = roleList();
  if (row < 0 || row >= static_cast<int64_t>(roles.size()) || !roles[static_cast<size_t>(row)]) return std::nullopt;
  const QKLUserInfo& role = *roles[static_cast<size_t>(row)];
  // Nickname "Li", tag "A" and school "East" give "LiA(East)"; with tag and school empty or unset
  // the result is "Li".
  std::string name = role.nickName().value_or("");
  if (!role.tag().value_or("").empty()) name += *role.tag();
  if (!role.schoolName().value_or("").empty()) name += "(" + *role.schoolName() + ")";
  return name;
}

qkl::Signal<bool> QKLRoleSelectedViewModel::switchUserWithIndexPath(int64_t row) {
  std::weak_ptr<QKLRoleSelectedViewModel> weak = weak_from_this();
  // The row is resolved on subscription, not at the call. The weak pointer keeps a waiting signal
  // from holding the view model alive; once that is gone, the signal just completes.
  return qkl::Signal<bool>::create([weak, row](const qkl::Subscriber<bool>& subscriber) {
    auto self = weak.lock();
    const auto roles = self ? self->roleList() : QKLUserProfileManager::UserList();
    auto user = self ? self->services_.profile->loginUser() : nullptr;
    if (!self || row < 0 || row >= static_cast<int64_t>(roles.size()) || !roles[static_cast<size_t>(row)] ||
        (user && user->userId() == roles[static_cast<size_t>(row)]->userId())) {
      subscriber.sendCompleted();
      return qkl::Disposable();
    }
    auto request = std::make_shared<QKLSwitchUserReq>();
    request->setUserId(roles[static_cast<size_t>(row)]->userId());
    // Cancelling has to come before send(), or the switch request would be among the cancelled
    // ones.
    if (self->services_.cancelAllRequests) self->services_.cancelAllRequests();
    // Built before sending because it takes the cookie that is current now, which a granted
    // session would replace.
    auto rollback = std::make_shared<QKLSessionRollback>(*self->services_.login, *self->services_.cookies);
    return (self->services_.session->send<QKLSwitchUserRsp>(request).subscribe(
        [weak, subscriber, rollback](const std::shared_ptr<QKLSwitchUserRsp>& reply) {
          auto self = weak.lock();
          if (!self) return;
          auto role = reply && reply->userIdIsSet() ? self->services_.profile->userInfoWithId(reply->userId()) : nullptr;
          // The role must be in the profile and the current cookie must belong to it: a reply
          // naming user 7 while the cookie is for user 5 is rolled back.
          auto granted = self->services_.login->cookie();
          if (!role || !granted || granted->userId() != role->userId()) {
            QKL_LOG_WARNING("role switch reply names no role of the account ({})", reply ? reply->userId() : 0);
            rollback->restore();
            subscriber.sendError(errorWithCode(kUnknownRoleCode, std::string(kUnknownRoleText)));
            return;
          }
          self->services_.profile->setLoginUser(role);
          subscriber.sendCompleted();
        },
        [subscriber](const qkl::Error& error) { subscriber.sendError(error); }, [] {}));
  });
}
