/*
 * Resets a forgotten password from a phone number, an SMS code and a new password. A route may
 * supply the account name first; viewDidLoad() then fills in the phone number found in it. The
 * code button sends the SMS through AccountForm with the shared countdown, and the confirm button
 * runs the reset. The two requests have separate task handles, so each can be cancelled when the
 * screen goes. Results reach the screen through weak pointers.
 */
#include "account/screens/VerCodeViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/QKLVerifyCodeViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "common/screens/StatusOverlay.h"
#include "platform/HttpClient.h"
#include "transport/QKLThriftSession.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {

VerCodeViewController::VerCodeViewController(AccountServices services)
    : services_(std::move(services)), sdk_(services_.accountLibrary) {}

// Either request may outlast the screen, so both are cancelled.
VerCodeViewController::~VerCodeViewController() {
  if (getSMSDataTask_) getSMSDataTask_->cancel();
  if (resetDataTask_) resetDataTask_->cancel();
}

void VerCodeViewController::setRouteValue(const std::string& name, const RouteValue& value) {
  // A value that is not a string is ignored even under the right name.
  if (const auto* text = std::get_if<std::string>(&value); text && name == "accountName") setAccountName(*text);
}

void VerCodeViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  phoneNumber_ = AccountForm::field("请输入帐号绑定的手机号码", root, column);
  phoneNumber_->setKeyboardType(KeyboardType::kNumberPad);
  auto* codeRow = new QHBoxLayout;
  // No column is passed, because this field goes into the row beside the code button instead of a
  // line of its own.
  verCodeTf_ = AccountForm::field("短信验证码", root, nullptr);
  verCodeTf_->setKeyboardType(KeyboardType::kNumberPad);
  verCodeBtn_ = AccountForm::codeButton(root);
  codeRow->addWidget(verCodeTf_);
  codeRow->addWidget(verCodeBtn_);
  column->addLayout(codeRow);
  {
    TextField* field = nullptr;
    Button* eye = nullptr;
    AccountForm::newPasswordRow(root, column, &field, &eye);
    pwdTf_ = field;
    eyeBtn_ = eye;
  }
  nextBtn_ = AccountForm::greenButton("确定", root);
  column->addSpacing(10);
  column->addWidget(nextBtn_);
  auto* telRow = new QHBoxLayout;
  auto* prompt = new Label(std::string("收不到验证码？请拨打客服电话"), root);
  prompt->setTextFont(systemFont(13));
  prompt->setTextColor(QColor(0x99, 0x99, 0x99));
  AccountForm::fitSize(prompt);
  telBtn_ = new Button(root);
  telBtn_->setTitleColor(AccountForm::kGreen);
  telBtn_->setTitleFont(systemFont(13));
  telRow->addWidget(prompt);
  telRow->addWidget(telBtn_);
  telRow->addStretch();
  column->addLayout(telRow);
  column->addStretch();
  setView(root);
}

void VerCodeViewController::viewDidLoad() {
  if (services_.hasSession()) viewModel_ = std::make_shared<QKLVerifyCodeViewModel>(*services_.session);
  setTitle("找回密码");
  // The account name need not be a phone number; when none is found in it the field is left empty
  // for the user to fill in.
  if (!accountName_.empty()) phoneNumber_->setTextString(Utils::detectMobilePhone(accountName_).value_or(""));
  // Needs the code button from loadView(), and must exist before a tap can reach getCodeAction(),
  // which passes it on.
  countdown_ = std::make_unique<SmsCountdown>(verCodeBtn_);
  AccountForm::limitToElevenCharacters(phoneNumber_);
  AccountForm::acceptPasswordCharacters(pwdTf_);
  // Selected means plain text here, the reverse of UpdatePwdViewController. The state is flipped
  // first and then read: from unselected, the first tap selects the button and turns the dots off.
  eyeBtn_->setTapAction([this] {
    eyeBtn_->setSelected(!eyeBtn_->isSelected());
    pwdTf_->setSecureTextEntry(!eyeBtn_->isSelected());
  });
  verCodeBtn_->setTapAction([this] { getCodeAction(); });
  nextBtn_->setTapAction([this] { resetAction(); });
  telBtn_->setTitle(services_.serviceTel());
  telBtn_->sizeToFit();
  // The number to call is read from the button's title at the time of the tap, so the title must
  // stay a bare phone number.
  telBtn_->setTapAction([this] { AccountForm::call(services_, telBtn_->title()); });
  // The confirm button follows the SMS code alone; the phone number plays no part, and the
  // password is checked on the tap.
  subscriptions_.add(
      verCodeTf_->textSignal().subscribeNext([this](const std::string& code) { nextBtn_->setEnabled(!code.empty()); }));
}

void VerCodeViewController::getCodeAction() {
  // A null result means no request was started. The old handle is then kept, so an SMS request
  // still running can be cancelled by the destructor.
  if (auto task = AccountForm::sendSmsCode(sdk_, *phoneNumber_, shared_from_this(), verCodeBtn_, countdown_.get())) {
    getSMSDataTask_ = std::move(task);
  }
}

void VerCodeViewController::resetAction() {
  // Checked before the button is disabled and the busy overlay goes up, so these early returns
  // have nothing to undo.
  if (!Utils::isValidatePwd(pwdTf_->textString())) {
    StatusOverlay::showInfo("您所输入的密码不符合规范");
    return;
  }
  std::shared_ptr<ZAVuzuv> sdk = sdk_.lock();
  if (!sdk) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  // Keeps a second tap from sending another reset while this one runs. Both callbacks must enable
  // it again, or the user could not retry after a failure.
  nextBtn_->setEnabled(false);
  services_.record("10100_01", {});
  StatusOverlay::showBusy();
  std::weak_ptr<ViewController> weak = weak_from_this();
  resetDataTask_ = sdk->resetPasswordWithPhone(
      phoneNumber_->textString(), pwdTf_->textString(), verCodeTf_->textString(),
      [weak] {
        // The locked pointer also keeps the screen alive through the pop below, which may drop the
        // navigation stack's own reference to it.
        auto self = std::static_pointer_cast<VerCodeViewController>(weak.lock());
        if (!self) return;
        self->nextBtn_->setEnabled(true);
        StatusOverlay::showSuccess("修改成功");
        if (self->navigationController()) self->navigationController()->popToRootViewController(true);
      },
      [weak](const Error& error) {
        // Only the button needs the screen; the error is shown either way, which also replaces the
        // busy overlay.
        if (auto self = std::static_pointer_cast<VerCodeViewController>(weak.lock())) self->nextBtn_->setEnabled(true);
        StatusOverlay::showError(AccountForm::libraryMessage(error));
      });
}

}  // namespace qkl
