#ifndef QKL_ACCOUNT_QKLBINDMOBILEVIEWMODEL_H_
#define QKL_ACCOUNT_QKLBINDMOBILEVIEWMODEL_H_

#include <memory>
#include <string>

#include "account/QKLVerifyCodeViewModel.h"

class QKLLoginManager;
class QKLModifyUserInfoRsp;
class QKLUserProfileManager;

// Binds a mobile number to the signed-in account with an SMS code sent to it (getIdentifyingCode()
// keeps the code's action id).
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLBindMobileViewModel : public QKLVerifyCodeViewModel {
 public:
  // REQUIRES: the collaborators outlive the view model.
  QKLBindMobileViewModel(QKLThriftSession& session, QKLUserProfileManager& profile, QKLLoginManager& login);

  // Binds `phone` with `code` (and the action id of the last code, 0 when none was asked for).
  // After the reply the login user and every role carry the number; an account named by its old
  // number is renamed to the new one in the profile and the login history; the profile is saved
  // and the change announced; then the reply is sent.
  qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> ModifyUserMobile(const std::string& phone, const std::string& code);

 private:
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
};

#endif  // QKL_ACCOUNT_QKLBINDMOBILEVIEWMODEL_H_
