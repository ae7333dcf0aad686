#ifndef QKL_ACCOUNT_SETPWDVIEWMODEL_H_
#define QKL_ACCOUNT_SETPWDVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "account/ViewModelLifetime.h"
#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

class QKLChangeUserInfoRsp;
class QKLThriftSession;

// A new password for an account through the message server: either a change with the old
// password, or a reset of `account` with the SMS code of `actionID` (`verifyCode`).
// Main thread only; its signals deliver on the main thread and end with the view model.
class SetPwdViewModel : public ViewModel {
 public:
  // REQUIRES: `session` outlives the view model.
  explicit SetPwdViewModel(QKLThriftSession& session);

  // None (or empty) makes updatePassword() a reset by code: no old value is sent then, never the
  // digest of an empty password.
  const std::optional<std::string>& oldPassword() const { return oldPassword_; }
  void setOldPassword(std::optional<std::string> v) { oldPassword_ = std::move(v); }
  int64_t actionID() const { return actionID_; }
  void setActionID(int64_t v) { actionID_ = v; }
  const std::string& verifyCode() const { return verifyCode_; }
  void setVerifyCode(std::string v) { verifyCode_ = std::move(v); }
  const std::string& account() const { return account_; }
  void setAccount(std::string v) { account_ = std::move(v); }
  int32_t changeType() const { return changeType_; }
  void setChangeType(int32_t v) { changeType_ = v; }

  // Sends the change on subscription and passes on the reply, the error or the completion.
  qkl::Signal<std::shared_ptr<QKLChangeUserInfoRsp>> updatePassword(const std::string& newPassword);

 private:
  QKLThriftSession& session_;
  std::optional<std::string> oldPassword_;
  int64_t actionID_ = 0;
  std::string verifyCode_;
  std::string account_;
  // The password change's type unless a caller gives another.
  int32_t changeType_ = 1;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_SETPWDVIEWMODEL_H_
