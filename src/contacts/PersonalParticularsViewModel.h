#ifndef QKL_CONTACTS_PERSONALPARTICULARSVIEWMODEL_H_
#define QKL_CONTACTS_PERSONALPARTICULARSVIEWMODEL_H_

#include <cstdint>
#include <functional>
#include <memory>

#include "addressbook/AddressBookManager.h"
#include "common/ReactiveViewModel.h"
#include "foundation/Disposable.h"

// Another user's page: the profile the message server gives for the user and what the signed-in
// user may do with it (ContactPermissions), decided once when the profile arrives. A request in
// flight ends with the view model. Main thread only.
class PersonalParticularsViewModel : public qkl::ReactiveViewModel {
 public:
  using LoginUser = std::function<std::shared_ptr<QKLUserInfo>()>;

  PersonalParticularsViewModel(AddressBookManager::Sender sender, LoginUser loginUser)
      : sender_(std::move(sender)), loginUser_(std::move(loginUser)) {}
  ~PersonalParticularsViewModel() override { requests_.dispose(); }

  // Each subscription sends one "GetUserProfileInfoReq" for `userId`; on the reply the profile
  // and both permissions are taken, then the reply is sent and the signal completes. A failure
  // ends it with the sender's error. Without a sender it fails at once.
  qkl::Signal<std::shared_ptr<QKLGetUserProfileInfoRsp>> getUserInfoWithUserID(int64_t userId);

  const std::shared_ptr<QKLGetUserProfileInfoRsp>& userProfileInfo() const { return userProfileInfo_; }
  bool haveCallFeature() const { return haveCallFeature_; }
  bool haveChatFeature() const { return haveChatFeature_; }

 private:
  void take(const std::shared_ptr<QKLGetUserProfileInfoRsp>& reply);

  const AddressBookManager::Sender sender_;
  const LoginUser loginUser_;
  std::shared_ptr<QKLGetUserProfileInfoRsp> userProfileInfo_;
  bool haveCallFeature_ = false;
  bool haveChatFeature_ = false;
  qkl::CompositeDisposable requests_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

#endif  // QKL_CONTACTS_PERSONALPARTICULARSVIEWMODEL_H_
