/*
 * Takes the old and the new password, sends them to the account library and acts on the answer.
 * Typing in either field decides whether the button is enabled; a tap runs submit(), which ends in
 * changed() or failed(). When the service wants a picture code, failed() opens the prompt and its
 * answer leads back into submit() with the code, so the loop can repeat. Callbacks from the
 * library hold the screen weakly, and so does the skip action of the bind-mobile screen.
 */
#include "account/screens/UpdatePwdViewController.h"

#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/UpdatePwdViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "account/screens/PictureCodePrompt.h"
#include "account/screens/QKLBindMobileController.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/MainQueue.h"
#include "platform/HttpClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/View.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace {

// Counts the UTF-16 units of the QString, both ends included: 5 fails, 6 and 16 pass, 17 fails.
bool sixToSixteen(const TextField* field) {
  const auto units = field->text().size();
  return units >= 6 && units <= 16;
}

}  // namespace

UpdatePwdViewController::UpdatePwdViewController(AccountServices services)
    : services_(std::move(services)), sdk_(services_.accountLibrary) {}

// The change request may still be running when the screen goes, so it is cancelled here.
UpdatePwdViewController::~UpdatePwdViewController() {
  if (changeDataTask_) changeDataTask_->cancel();
}

void UpdatePwdViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  oldPwdTf_ = AccountForm::field("原密码", root, column);
  oldPwdTf_->setSecureTextEntry(true);
  {
    // newPasswordRow() fills raw pointers, and a QPointer cannot be passed as one, so locals carry
    // the results over to the members.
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

void UpdatePwdViewController::viewDidLoad() {
  if (services_.hasSession()) viewModel_ = std::make_shared<UpdatePwdViewModel>(*services_.session);
  setTitle("修改密码");
  oldPwdTf_->setFocus();
  AccountForm::acceptPasswordCharacters(oldPwdTf_);
  AccountForm::acceptPasswordCharacters(pwdTf_);
  // The new password starts hidden; selected shows dots, as the button's first tap gives plain text.
  eyeBtn_->setSelected(true);
  // Here selected means dots, so the titles offering the other state change places.
  eyeBtn_->setTitle("隐藏");
  eyeBtn_->setTitle("显示", ControlState::kSelected);
  eyeBtn_->setTapAction([this] {
    eyeBtn_->setSelected(!eyeBtn_->isSelected());
    pwdTf_->setSecureTextEntry(eyeBtn_->isSelected());
  });
  submitBtn_->setTapAction([this] { submit(); });
  // Both fields share this check, since an edit to one must also take the other into account:
  // lengths 6 and 5 keep the button off, 6 and 8 turn it on.
  auto update = [this](const std::string&) { submitBtn_->setEnabled(sixToSixteen(oldPwdTf_) && sixToSixteen(pwdTf_)); };
  subscriptions_.add(oldPwdTf_->textSignal().subscribeNext(update));
  subscriptions_.add(pwdTf_->textSignal().subscribeNext(update));
}

void UpdatePwdViewController::viewWillAppear(bool) {
  const auto* profile = services_.profile;
  const auto user = profile ? profile->loginUser() : nullptr;
  // A missing profile, a missing user or a known number ends it here. An absent number and an
  // empty one count alike.
  if (hasShowBindView_ || !user || !user->mobilePhone().value_or("").empty()) return;
  // Set before the screen is made, so the offer is not repeated when this screen appears again,
  // even if making it failed.
  hasShowBindView_ = true;
  auto navigation = services_.instantiateWithNavigationBar("QKLBindMobileController");
  auto bind = navigation ? std::dynamic_pointer_cast<QKLBindMobileController>(navigation->topViewController()) : nullptr;
  if (!bind) return;
  bind->setShowSkipButton(true);
  std::weak_ptr<ViewController> weak = weak_from_this();
  bind->setSkipBlock([weak] {
    if (auto self = weak.lock()) self->dismissViewController(true);
  });
  presentViewController(navigation, true);
}

// The button checks only the lengths; the password rules are checked here, before anything is
// sent. The fields are read afresh on each call, so a retry with a picture code sends what they
// hold at that time.
void UpdatePwdViewController::submit(const std::optional<PictureCode>& picture) {
  if (!Utils::isValidatePwd(pwdTf_->textString())) {
    ProgressOverlay::showTip("您所输入的密码不符合规范");
    return;
  }
  // The lock keeps the library alive for the length of this call; null means its owner has already
  // let it go.
  std::shared_ptr<ZAVuzuv> sdk = sdk_.lock();
  if (!sdk) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy();
  // The library may answer after the screen has gone. A strong pointer in the callbacks would keep
  // the screen alive; with the weak one a late answer is dropped.
  std::weak_ptr<ViewController> weak = weak_from_this();
  changeDataTask_ = sdk->changePasswordWithOldPassword(
      oldPwdTf_->textString(), pwdTf_->textString(),
      picture ? std::optional<std::string>(picture->session) : std::nullopt,
      picture ? std::optional<std::string>(picture->code) : std::nullopt,
      [weak] {
        if (auto self = std::static_pointer_cast<UpdatePwdViewController>(weak.lock())) self->changed();
      },
      [weak](const Error& error) {
        if (auto self = std::static_pointer_cast<UpdatePwdViewController>(weak.lock())) self->failed(error);
      });
}

void UpdatePwdViewController::changed() {
  StatusOverlay::showSuccess("修改成功");
  auto main = MainQueue::current();
  if (!main) return;
  // The session ends whatever screen is on top a second later.
  main->postAfter(std::chrono::seconds(1), [weak = sdk_, login = services_.login] {
    if (auto sdk = weak.lock()) sdk->logout();
    if (login) {
      login->cleanUser(false);
      login->rebuildInterface();
    }
  });
}

// A demand for a picture code is not shown as an error: it opens the prompt and returns early,
// leaving the request to be repeated from there.
void UpdatePwdViewController::failed(const Error& error) {
  if (asksForPictureCode(error)) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    presentPictureCode(*this, services_, error, [weak](const std::string& session, const std::string& code) {
      if (auto self = std::static_pointer_cast<UpdatePwdViewController>(weak.lock())) {
        self->submit(PictureCode{session, code});
      }
    });
    return;
  }
  StatusOverlay::showError(AccountForm::libraryMessage(error));
  // Any other failure ends the attempt, so whatever this screen has presented, such as the picture
  // prompt, is closed too.
  if (presentedViewController()) dismissViewController(true);
}

}  // namespace qkl
