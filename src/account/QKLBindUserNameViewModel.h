#ifndef QKL_ACCOUNT_QKLBINDUSERNAMEVIEWMODEL_H_
#define QKL_ACCOUNT_QKLBINDUSERNAMEVIEWMODEL_H_

#include <memory>
#include <string>

#include "account/ViewModelLifetime.h"
#include "foundation/Signal.h"
#include "viewmodel/ViewModel.h"

class QKLLoginManager;
class QKLModifyUserInfoRsp;
class QKLThriftSession;
class QKLUserProfileManager;

// Binds or changes the signed-in account's custom account name.
// Main thread only; its signals deliver on the main thread and end with the view model.
class QKLBindUserNameViewModel : public ViewModel {
 public:
  // REQUIRES: the collaborators outlive the view model.
  QKLBindUserNameViewModel(QKLThriftSession& session, QKLUserProfileManager& profile, QKLLoginManager& login);

  // After the reply the login user and every role carry the name; an account named by its old
  // custom name is renamed in the profile and the login history; the profile is saved and the
  // change announced; then the reply is sent.
  qkl::Signal<std::shared_ptr<QKLModifyUserInfoRsp>> BindUserNameWithName(const std::string& name);

 private:
  QKLThriftSession& session_;
  QKLUserProfileManager& profile_;
  QKLLoginManager& login_;
  qkl::ViewModelLifetime lifetime_;
};

#endif  // QKL_ACCOUNT_QKLBINDUSERNAMEVIEWMODEL_H_
