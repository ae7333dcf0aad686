#ifndef QKL_ACCOUNT_QKLPERSONREGISTERVIEWMODEL_H_
#define QKL_ACCOUNT_QKLPERSONREGISTERVIEWMODEL_H_

#include <memory>
#include <string>

#include "account/QKLVerifyCodeViewModel.h"

class QKLLoginManager;
class QKLRegisterUserRsp;
class QKLUserProfileManager;

// Registration by mobile number through the message server: a registration code (type 1), then
// the account with the code, which also opens its session.
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLPersonRegisterViewModel : public QKLVerifyCodeViewModel {
 public:
  // Result code of a registration whose reply names no role of the account.
  static constexpr int64_t kNoLoginUserCode = -3;

  // REQUIRES: the collaborators outlive the view model.
  QKLPersonRegisterViewModel(QKLThriftSession& session, QKLUserProfileManager& profile, QKLLoginManager& login);

  // A registration code to `phone`: sends the reply's action id and completes.
  qkl::Signal<int64_t> fetchSMS(const std::string& phone);

  // Registers `phone` with the password (sent as its digest) and the code of the last fetchSMS().
  // On success the roles and the login user are taken from the reply, the login history records
  // the user and the user's data is loaded; then the reply is sent. A reply that names no role of
  // the account ends in error kNoLoginUserCode and loads nothing.
  qkl::Signal<std::shared_ptr<QKLRegisterUserRsp>> registerWithPhone(const std::string& phone, const std::string& password,
                                                                    const std::string& verifyCode);

 private:
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
};

#endif  // QKL_ACCOUNT_QKLPERSONREGISTERVIEWMODEL_H_
