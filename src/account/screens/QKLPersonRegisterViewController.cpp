/*
 * Builds a four-field form in loadView, then wires it in viewDidLoad, so that every edit rechecks
 * whether the register button may be pressed. Two requests go out through the weakly held sdk_:
 * one for the SMS code, one for the registration itself, and their tasks are kept so that the
 * destructor can cancel them. A successful registration shows a notice, waits a second, then
 * stores the account id and nickname before the interface is rebuilt. Those later steps work on a
 * copy of the services and not on the screen.
 */
#include "account/screens/QKLPersonRegisterViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/QKLPersonRegisterViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/MainQueue.h"
#include "platform/HttpClient.h"
#include "session/QKLLoginManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "transport/QKLThriftSession.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/TextField.h"
#include "ui/View.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace {

// Both placeholders are filled by viewDidLoad; their spelling here must match the strings passed
// to replaced().
constexpr const char* kTips = "注册即表示同意{AppName}用户协议。如有疑问，请拨打客服电话{ServiceTel}。";

// Replaces each occurrence and resumes the search behind the inserted value, so a value that
// contains the placeholder is not expanded again. With "a{X}b{X}" and "12", the first hit at 1
// gives "a12b{X}", the search goes on from 3 and the result is "a12b12". The placeholder must not
// be empty: find would match it at every position and the loop would not end.
std::string replaced(std::string text, const std::string& placeholder, const std::string& value) {
  for (size_t at = text.find(placeholder); at != std::string::npos; at = text.find(placeholder, at + value.size())) {
    text.replace(at, placeholder.size(), value);
  }
  return text;
}

}  // namespace

// sdk_ reads services_, not the moved-from parameter. This depends on services_ being declared
// before sdk_ in the class.
QKLPersonRegisterViewController::QKLPersonRegisterViewController(AccountServices services)
    : services_(std::move(services)), sdk_(services_.accountLibrary) {}

// Either task is null until its request has been made.
QKLPersonRegisterViewController::~QKLPersonRegisterViewController() {
  if (getSMSDataTask_) getSMSDataTask_->cancel();
  if (registerDataTask_) registerDataTask_->cancel();
}

void QKLPersonRegisterViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  phoneTextField_ = AccountForm::field("请输入手机号码", root, column);
  phoneTextField_->setKeyboardType(KeyboardType::kNumberPad);
  nickNameTextField_ = AccountForm::field("昵称（2-10个字）", root, column);
  auto* passwordRow = new QHBoxLayout;
  // The password and code fields get no column, because each is added to a row of its own beside
  // its button.
  pwdTextField_ = AccountForm::field("密码（6-16位字母或数字）", root, nullptr);
  pwdTextField_->setSecureTextEntry(true);
  showPwdButton_ = new Button(root);
  showPwdButton_->setTitle("显示");
  showPwdButton_->setTitle("隐藏", ControlState::kSelected);
  showPwdButton_->setTitleColor(AccountForm::kGreen);
  showPwdButton_->setFixedSize(60, 44);
  passwordRow->addWidget(pwdTextField_);
  passwordRow->addWidget(showPwdButton_);
  column->addLayout(passwordRow);
  auto* codeRow = new QHBoxLayout;
  verCodeTextField_ = AccountForm::field("短信验证码", root, nullptr);
  verCodeTextField_->setKeyboardType(KeyboardType::kNumberPad);
  verCodeButton_ = AccountForm::codeButton(root);
  codeRow->addWidget(verCodeTextField_);
  codeRow->addWidget(verCodeButton_);
  column->addLayout(codeRow);
  confirmButton_ = AccountForm::greenButton("注册", root);
  column->addSpacing(10);
  column->addWidget(confirmButton_);
  tips_ = new QKLAttributedLabel(root);
  tips_->setTextFont(systemFont(14));
  tips_->setTextColor(QColor(170, 170, 170));
  tips_->setNumberOfLines(0);
  column->addWidget(tips_);
  column->addStretch();
  setView(root);
}

void QKLPersonRegisterViewController::viewDidLoad() {
  // The view model takes references, so the pointers are followed only once hasSession() holds;
  // otherwise viewModel_ stays null.
  if (services_.hasSession()) viewModel_ = std::make_shared<QKLPersonRegisterViewModel>(*services_.session, *services_.profile, *services_.login);
  setTitle("个人注册");
  // Needs the button that loadView created.
  countdown_ = std::make_unique<SmsCountdown>(verCodeButton_);
  AccountForm::limitToElevenCharacters(phoneTextField_);
  AccountForm::acceptPasswordCharacters(pwdTextField_);

  showPwdButton_->setTapAction([this] {
    showPwdButton_->setSelected(!showPwdButton_->isSelected());
    // Selected shows the password.
    pwdTextField_->setSecureTextEntry(!showPwdButton_->isSelected());
    pwdTextField_->setKeyboardType(KeyboardType::kASCIICapable);
  });
  for (TextField* field : {phoneTextField_.data(), nickNameTextField_.data(), pwdTextField_.data(), verCodeTextField_.data()}) {
    subscriptions_.add(field->textSignal().subscribeNext([this](const std::string&) { updateConfirmButton(); }));
  }
  verCodeButton_->setTapAction([this] { getSMSAction(); });
  confirmButton_->setTapAction([this] { confirmAction(); });
  // Captures a copy of the services instead of this, so the handler does not depend on the
  // controller.
  tips_->setLinkTapHandler([services = services_](const std::string&) { AccountForm::call(services, services.serviceTel()); });
  AccountForm::setHelpText(services_, tips_, replaced(replaced(kTips, "{ServiceTel}", services_.serviceTel()), "{AppName}",
                                           services_.appName()));
  // Sets the button for the fields' opening contents, before any edit.
  updateConfirmButton();
}

// All four inputs must pass together; the SMS code only has to be non-empty.
void QKLPersonRegisterViewController::updateConfirmButton() {
  confirmButton_->setEnabled(Utils::isValidateMobilePhone(phoneTextField_->textString()) &&
                             !verCodeTextField_->textString().empty() && Utils::isValidatePwd(pwdTextField_->textString()) &&
                             Utils::isValidateNickName(nickNameTextField_->textString()));
}

void QKLPersonRegisterViewController::getSMSAction() {
  // A null task means there is nothing new to track, so an earlier task stays in place and can
  // still be cancelled by the destructor. shared_from_this() requires the controller to be owned
  // by a shared_ptr.
  if (auto task = AccountForm::sendSmsCode(sdk_, *phoneTextField_, shared_from_this(), verCodeButton_,
                                           countdown_.get())) {
    getSMSDataTask_ = std::move(task);
  }
}

void QKLPersonRegisterViewController::confirmAction() {
  const std::string phone = phoneTextField_->textString();
  const std::string nickName = nickNameTextField_->textString();
  const std::string password = pwdTextField_->textString();
  // The checks run in the order phone, nickname, password; the first that fails shows its own
  // message and nothing is sent.
  if (!Utils::isValidateMobilePhone(phone)) {
    StatusOverlay::showInfo("请输入正确的手机号码");
    return;
  }
  if (!Utils::isValidateNickName(nickName)) {
    StatusOverlay::showInfo("请输入合适的用户名");
    return;
  }
  if (!Utils::isValidatePwd(password)) {
    StatusOverlay::showInfo("您所输入的密码不符合规范");
    return;
  }
  // The lock keeps the library alive while the request is started. If its owner has already
  // released it, the user is told and no busy overlay appears.
  std::shared_ptr<ZAVuzuv> sdk = sdk_.lock();
  if (!sdk) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // The nickname is captured by value because the success handler needs it after this method has
  // returned. Both handlers replace the busy overlay with their own result.
  registerDataTask_ = sdk->registerWithPhone(
      phone, nickName, password, verCodeTextField_->textString(),
      [nickName, services = services_](uint64_t accountId) {
        StatusOverlay::showSuccess("注册成功");
        auto main = MainQueue::current();
        // Without a main queue the notice is still shown, but nothing is stored and the interface
        // is not rebuilt.
        if (!main) return;
        // Storage, profile and login are plain pointers in the copied services: each may be null,
        // and what they point to must still exist when the second is over.
        main->postAfter(std::chrono::seconds(1), [accountId, nickName, services] {
          if (auto* storage = services.storage) {
            if (auto store = storage->loginInfoDB()) store->put("accountId", static_cast<int64_t>(accountId));
          }
          if (auto* profile = services.profile) {
            // The nickname goes to the signed-in user and to each non-null role, and one save()
            // then covers both changes.
            if (profile->loginUser()) profile->loginUser()->setNickName(nickName);
            if (profile->roleList()) {
              for (const auto& role : *profile->roleList()) {
                if (role) role->setNickName(nickName);
              }
            }
            profile->save();
          }
          // Comes last, so the id and nickname are stored before the new interface is built.
          if (auto* login = services.login) login->rebuildInterface();
        });
      },
      [](const Error& error) { StatusOverlay::showError(AccountForm::libraryMessage(error)); });
}

void QKLPersonRegisterViewController::callAction() { AccountForm::call(services_, services_.serviceTel()); }

}  // namespace qkl
