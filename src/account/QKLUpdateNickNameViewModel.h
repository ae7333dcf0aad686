#ifndef QKL_ACCOUNT_QKLUPDATENICKNAMEVIEWMODEL_H_
#define QKL_ACCOUNT_QKLUPDATENICKNAMEVIEWMODEL_H_

#include <memory>
#include <string>

#include "account/ViewModelLifetime.h"
#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

class QKLLoginManager;
class QKLModifyUserInfoRsp;
class QKLThriftSession;
class QKLUserProfileManager;

// The nickname of the signed-in account, stored on the service and in the profile; then the
// application shows its main interface.
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLUpdateNickNameViewModel : public ViewModel {
 public:
  // REQUIRES: the collaborators outlive the view model.
  QKLUpdateNickNameViewModel(QKLThriftSession& session, QKLUserProfileManager& profile, QKLLoginManager& login);

  // After the reply every role carries the nickname, the profile is saved and YES goes out on
  // exchangeUI; then the reply is sent.
  qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> updateUserNameWithNickName(const std::string& nickName);

 private:
  QKLThriftSession& session_;
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_QKLUPDATENICKNAMEVIEWMODEL_H_
