#ifndef QKL_ACCOUNT_QKLUSERMOBILEVIEWMODEL_H_
#define QKL_ACCOUNT_QKLUSERMOBILEVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <string>

#include "account/ViewModelLifetime.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Signal.h"

class QKLLoginManager;
class QKLModifyUserInfoRsp;
class QKLThriftSession;
class QKLUserProfileManager;

// Moves the signed-in account to a new mobile number, with the account password as proof and an
// SMS code sent to the new number. The session stays.
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLUserMobileViewModel : public qkl::ReactiveViewModel {
 public:
  // REQUIRES: the collaborators outlive the view model.
  QKLUserMobileViewModel(QKLThriftSession& session, QKLUserProfileManager& profile, QKLLoginManager& login);

  // The request is built at the call (the password goes as its digest), sent on subscription.
  // After the reply: an account named by its old number is renamed to the new one in the profile
  // and the login history, the login user and every role carry the number, the profile is saved
  // and the change announced; then the reply is sent.
  qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> ModifyUserMobile(const std::string& phone, const std::string& password,
                                                                      const std::string& code, int64_t actionId);

 private:
  QKLThriftSession& session_;
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_QKLUSERMOBILEVIEWMODEL_H_
