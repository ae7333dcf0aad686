#ifndef QKL_ACCOUNT_UPDATEPWDVIEWMODEL_H_
#define QKL_ACCOUNT_UPDATEPWDVIEWMODEL_H_

#include <memory>
#include <string>

#include "account/ViewModelLifetime.h"
#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

class QKLChangeUserInfoRsp;
class QKLThriftSession;

// The signed-in account's password change through the message server: the old and the new
// password, each sent as its digest.
// Main thread only; its signals deliver on the main thread and end with the view model.
class UpdatePwdViewModel : public ViewModel {
 public:
  // REQUIRES: `session` outlives the view model.
  explicit UpdatePwdViewModel(QKLThriftSession& session);

  // Sends the change on subscription and passes on the reply, the error or the completion.
  qkl::Signal<std::shared_ptr<QKLChangeUserInfoRsp>> changePassword(const std::string& oldPassword,
                                                                    const std::string& newPassword);

 private:
  QKLThriftSession& session_;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_UPDATEPWDVIEWMODEL_H_
