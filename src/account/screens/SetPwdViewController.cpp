/*
 * Checks a new password and submits it by one of two routes: the account library when a non-empty
 * old password is set, otherwise the view model. Both routes share the same pair of callbacks,
 * which end in succeeded() or failed(). A failure that asks for a picture code leads back into
 * submit() with the code entered, so one submission can take several rounds. After a first
 * sign-in, success and skip both continue in followUp(); otherwise success returns to the root
 * screen.
 */
#include "account/screens/SetPwdViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/SetPwdViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "account/screens/PictureCodePrompt.h"
#include "account/screens/QKLBindMobileController.h"
#include "account/screens/SetUserImageViewController.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "platform/HttpClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/View.h"
#include "zavuzuv/QNSDKError.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {

SetPwdViewController::SetPwdViewController(AccountServices services)
    : services_(std::move(services)), sdk_(services_.accountLibrary) {}

SetPwdViewController::~SetPwdViewController() {
  // The library request is a task of its own and not one of subscriptions_, so it is cancelled
  // here by hand.
  if (resetDataTask_) resetDataTask_->cancel();
}

void SetPwdViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  tip_ = new Label(std::string("首次登录，请设置一个新密码"), root);
  tip_->setTextFont(systemFont(14));
  tip_->setTextColor(QColor(0x99, 0x99, 0x99));
  AccountForm::fitHeight(tip_);
  column->addWidget(tip_);
  {
    TextField* field = nullptr;
    Button* eye = nullptr;
    AccountForm::newPasswordRow(root, column, &field, &eye);
    pwdTf_ = field;
    eyeBtn_ = eye;
  }
  submitBtn_ = AccountForm::greenButton("提交", root);
  column->addSpacing(10);
  column->addWidget(submitBtn_);
  column->addStretch();
  setView(root);
}

void SetPwdViewController::viewDidLoad() {
  if (services_.hasSession()) {
    viewModel_ = std::make_shared<SetPwdViewModel>(*services_.session);
    // The view model receives these values once. A setter called after this point changes only the
    // controller, and the view model keeps what it was given.
    viewModel_->setActionID(actionID_);
    viewModel_->setAccount(account_);
    viewModel_->setVerifyCode(verifyCode_);
    viewModel_->setOldPassword(oldPassword_);
    viewModel_->setChangeType(changeType_);
  }
  tip_->setVisible(isFirstLogin_);
  setTitle(isFirstLogin_ ? "设置新密码" : "重置密码");
  AccountForm::acceptPasswordCharacters(pwdTf_);
  // The selected state flips first and the field follows it: a selected eye shows the password in
  // plain text, an unselected one hides it.
  eyeBtn_->setTapAction([this] {
    eyeBtn_->setSelected(!eyeBtn_->isSelected());
    pwdTf_->setSecureTextEntry(!eyeBtn_->isSelected());
  });
  subscriptions_.add(pwdTf_->textSignal().subscribeNext([this](const std::string&) {
    // This only checks the length: 5 keeps the button disabled, 6 to 16 enable it, 17 disables it
    // again. The full password rule is applied in submit().
    const auto units = pwdTf_->text().size();
    submitBtn_->setEnabled(units >= 6 && units <= 16);
  }));
  submitBtn_->setTapAction([this] { submit(); });
  if (isFirstLogin_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("跳过", [weak] {
      if (auto self = std::static_pointer_cast<SetPwdViewController>(weak.lock())) self->skipAction();
    }));
  }
}

void SetPwdViewController::skipAction() {
  services_.record("10100_02", {});
  followUp();
}

void SetPwdViewController::submit(const std::optional<PictureCode>& picture) {
  const std::string password = pwdTf_->textString();
  if (!Utils::isValidatePwd(password)) {
    StatusOverlay::showInfo("您所输入的密码不符合规范");
    return;
  }
  // From here the button stays disabled until unavailable(), succeeded() or failed() enables it,
  // so each way out of a submission has to go through one of them.
  submitBtn_->setEnabled(false);
  services_.record("10100_01", {});
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto ok = [weak] {
    if (auto self = std::static_pointer_cast<SetPwdViewController>(weak.lock())) self->succeeded();
  };
  auto fail = [weak](const Error& error) {
    if (auto self = std::static_pointer_cast<SetPwdViewController>(weak.lock())) self->failed(error);
  };
  if (oldPassword_ && !oldPassword_->empty()) {
    // The library is held weakly, so it may already be gone; the lock keeps it alive while the
    // request is being started.
    std::shared_ptr<ZAVuzuv> sdk = sdk_.lock();
    if (!sdk) {
      unavailable();
      return;
    }
    // The first attempt has no picture code and passes nullopt for both values. A retry from
    // failed() passes the session and the code together.
    resetDataTask_ = sdk->changePasswordWithOldPassword(
        *oldPassword_, password, picture ? std::optional<std::string>(picture->session) : std::nullopt,
        picture ? std::optional<std::string>(picture->code) : std::nullopt, ok, fail);
    return;
  }
  // No old password: the reset by the list's code, not a change that proves an empty password.
  if (!viewModel_) {
    unavailable();
    return;
  }
  // The response value is ignored; success is reported by the completion handler, which makes this
  // route end in the same place as the library's.
  subscriptions_.add(viewModel_->updatePassword(password).subscribe([](const std::shared_ptr<QKLChangeUserInfoRsp>&) {},
                                                                     fail, ok));
}

void SetPwdViewController::unavailable() {
  submitBtn_->setEnabled(true);
  StatusOverlay::showError(AccountSignIn::kUnavailableText);
}

void SetPwdViewController::succeeded() {
  submitBtn_->setEnabled(true);
  StatusOverlay::showSuccess("修改成功");
  if (isFirstLogin_) {
    followUp();
  } else if (navigationController()) {
    navigationController()->popToRootViewController(true);
  }
}

void SetPwdViewController::failed(const Error& error) {
  submitBtn_->setEnabled(true);
  // A demand for a picture code is not shown as an error. The prompt's callback submits again, and
  // submit() reads and checks the password field afresh.
  if (asksForPictureCode(error)) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    presentPictureCode(*this, services_, error, [weak](const std::string& session, const std::string& code) {
      if (auto self = std::static_pointer_cast<SetPwdViewController>(weak.lock())) self->submit(PictureCode{session, code});
    });
    return;
  }
  // The error domain selects the source of the text: errors from the account library use its own
  // message mapping, others the general one.
  const bool library = error.domain == QNSDKDomain;
  StatusOverlay::showError(library ? AccountForm::libraryMessage(error) : QString::fromStdString(errorMessage(error)));
  if (presentedViewController()) dismissViewController(true);
}

// Chooses the next set-up step. A user with a mobile number goes straight to the avatar screen; a
// missing user, or one whose number is absent or empty, is first offered the binding screen.
// Without a navigation controller nothing happens.
void SetPwdViewController::followUp() {
  NavigationController* navigation = navigationController();
  if (!navigation) return;
  const auto* profile = services_.profile;
  const auto user = profile ? profile->loginUser() : nullptr;
  if (user && !user->mobilePhone().value_or("").empty()) {
    navigation->pushViewController(std::make_shared<SetUserImageViewController>(services_), true);
    return;
  }
  auto bind = services_.instantiate<QKLBindMobileController>("QKLBindMobileController");
  if (!bind) return;
  bind->setShowSkipButton(true);
  // The skip block is kept by the pushed screen and runs later, so it refers to this controller
  // weakly. It then pushes the avatar screen on top of the binding screen.
  std::weak_ptr<ViewController> weak = weak_from_this();
  bind->setSkipBlock([weak] {
    auto self = std::static_pointer_cast<SetPwdViewController>(weak.lock());
    if (self && self->navigationController()) {
      self->navigationController()->pushViewController(std::make_shared<SetUserImageViewController>(self->services_),
                                                       true);
    }
  });
  navigation->pushViewController(bind, true);
}

}  // namespace qkl
