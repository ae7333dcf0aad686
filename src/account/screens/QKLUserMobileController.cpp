/*
 * Collects a new mobile number, an SMS code and the password, and sends them as one change
 * request. getCodeAction() asks for the code through the verify-code view model, whose action ID
 * confirmAction() later passes along with the change. Both the bar item and the hidden confirm
 * button lead to confirmAction(), while updateConfirmButton() derives the enabled state of both
 * from the three fields and busy_. Callbacks of requests and overlays reach the controller through
 * a weak pointer, because they may run after the screen has gone.
 */
#include "account/screens/QKLUserMobileController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/QKLUserMobileViewModel.h"
#include "account/QKLVerifyCodeViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "account/screens/SuccessDetailsOverlay.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/UIImageSugar.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {
namespace {

// The text must keep the {ServiceTel} marker: viewDidLoad() passes the result of find() straight
// to replace(), which throws std::out_of_range if the marker is not found.
constexpr const char* kHelp = "更换手机号码后，请使用新的手机号码登录。如有疑问，请联系客服{ServiceTel}";

}  // namespace

QKLUserMobileController::QKLUserMobileController(AccountServices services) : services_(std::move(services)) {}
QKLUserMobileController::~QKLUserMobileController() = default;

void QKLUserMobileController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  mobileTextField_ = AccountForm::field("新手机号码", root, column);
  mobileTextField_->setKeyboardType(KeyboardType::kNumberPad);
  auto* row = new QHBoxLayout;
  // No column is passed for this field, because it goes into the horizontal row beside the code
  // button instead.
  codeTextField_ = AccountForm::field("短信验证码", root, nullptr);
  codeTextField_->setKeyboardType(KeyboardType::kNumberPad);
  getIdentifyCodeButton_ = AccountForm::codeButton(root);
  row->addWidget(codeTextField_);
  row->addWidget(getIdentifyCodeButton_);
  column->addLayout(row);
  passwordTextField_ = AccountForm::field("登录密码", root, column);
  passwordTextField_->setSecureTextEntry(true);
  confirmButton_ = AccountForm::barButton("确定", 17, root);
  // The navigation bar carries the button; this one keeps its state for the bar item.
  confirmButton_->hide();
  helpTip_ = new QKLAttributedLabel(root);
  helpTip_->setTextFont(systemFont(13));
  helpTip_->setTextColor(QColor(0x99, 0x99, 0x99));
  helpTip_->setNumberOfLines(0);
  column->addWidget(helpTip_);
  column->addStretch();
  setView(root);
}

void QKLUserMobileController::viewDidLoad() {
  // Both view models are created together or not at all, so a missing session shows up later as
  // null pointers, which the actions test before sending.
  if (services_.hasSession()) {
    mobileModel_ = std::make_shared<QKLUserMobileViewModel>(*services_.session, *services_.profile, *services_.login);
    verifyCodeViewModel_ = std::make_shared<QKLVerifyCodeViewModel>(*services_.session);
  }
  setTitle("更换手机号");
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("确定", [this] { confirmAction(); }));
  confirmButton_->setTapAction([this] { confirmAction(); });
  countdown_ = std::make_unique<SmsCountdown>(getIdentifyCodeButton_);
  // The callback holds the button by QPointer, which turns null when the widget is destroyed, so a
  // late last tick does not touch a deleted button.
  countdown_->setFinished([button = QPointer<Button>(getIdentifyCodeButton_)] {
    if (button) button->setBackgroundImage(stretchableImageNamed("btn_bg"));
  });
  // The eleven-character stop suits the number and the code; a password may be 16 long.
  AccountForm::limitToElevenCharacters(mobileTextField_);
  AccountForm::limitToElevenCharacters(codeTextField_);
  // Validity depends on all three fields together, so a change in one of them re-evaluates the
  // whole form.
  for (TextField* field : {mobileTextField_.data(), codeTextField_.data(), passwordTextField_.data()}) {
    subscriptions_.add(field->textSignal().subscribeNext([this](const std::string&) { updateConfirmButton(); }));
  }
  getIdentifyCodeButton_->setTapAction([this] { getCodeAction(); });
  std::string help = kHelp;
  const std::string tel = services_.serviceTel();
  help.replace(help.find("{ServiceTel}"), std::string("{ServiceTel}").size(), tel);
  AccountForm::setHelpText(services_, helpTip_, help);
  // Sets the first state from the current text. It has to follow the creation of the bar item,
  // which updateConfirmButton() looks up in the navigation item.
  updateConfirmButton();
}

void QKLUserMobileController::viewDidAppear(bool) {
  if (mobileModel_) mobileModel_->setActive(true);
}

void QKLUserMobileController::viewDidDisappear(bool) {
  if (mobileModel_) mobileModel_->setActive(false);
}

// Requires a password length of 6 to 16, a valid mobile number and a code of at least 4. With a
// valid number and a password of 8, a code of 3 keeps the button disabled and a code of 4 enables
// it, unless busy_ is set.
void QKLUserMobileController::updateConfirmButton() {
  const auto password = passwordTextField_->text().size();
  const bool valid = password >= 6 && password <= 16 && Utils::isValidateMobilePhone(mobileTextField_->textString()) &&
                     codeTextField_->text().size() > 3;
  const bool enabled = valid && !busy_;
  confirmButton_->setEnabled(enabled);
  auto items = navigationItem()->rightBarButtonItems();
  // The bar items are set again only when the state differs, so typing that leaves validity
  // unchanged does not touch the navigation bar.
  if (!items.empty() && items.front()->enabled != enabled) {
    items.front()->enabled = enabled;
    navigationItem()->setRightBarButtonItems(items);
  }
}

void QKLUserMobileController::getCodeAction() {
  const std::string phone = mobileTextField_->textString();
  if (!Utils::isValidateMobilePhone(phone)) {
    StatusOverlay::showInfo("请输入有效的手机号码");
    return;
  }
  if (!verifyCodeViewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  // The button is disabled before the request goes out, so that a second tap cannot ask for
  // another code. An error enables it again; on success it stays disabled and the countdown
  // enables it after its last tick.
  getIdentifyCodeButton_->setEnabled(false);
  StatusOverlay::showBusy("发送中...");
  std::weak_ptr<ViewController> weak = weak_from_this();
  subscriptions_.add(verifyCodeViewModel_->getIdentifyingCode(phone).subscribe(
      [](const int64_t&) {},
      [weak](const Error& error) {
        if (auto self = std::static_pointer_cast<QKLUserMobileController>(weak.lock())) {
          self->getIdentifyCodeButton_->setEnabled(true);
        }
        StatusOverlay::showError(QString::fromStdString(errorMessage(error)));
      },
      [weak] {
        StatusOverlay::showSuccess("发送成功");
        if (auto self = std::static_pointer_cast<QKLUserMobileController>(weak.lock())) self->countdown_->start();
      }));
}

void QKLUserMobileController::confirmAction() {
  // One change at a time: a second tap while the first runs sends nothing.
  if (busy_ || !confirmButton_->isEnabled()) return;
  if (!mobileModel_ || !verifyCodeViewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  busy_ = true;
  updateConfirmButton();
  const std::string phone = mobileTextField_->textString();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Shared ending for success and failure: it clears busy_, recomputes the button and returns the
  // controller, or null if the screen has gone. Without it a failed change would leave the form
  // locked.
  auto done = [weak] {
    auto self = std::static_pointer_cast<QKLUserMobileController>(weak.lock());
    if (!self) return self;
    self->busy_ = false;
    self->updateConfirmButton();
    return self;
  };
  // The number is captured by value, so the confirmation names the one that was sent even if the
  // field is edited while the request runs.
  subscriptions_.add(mobileModel_
                         ->ModifyUserMobile(phone, passwordTextField_->textString(), codeTextField_->textString(),
                                            verifyCodeViewModel_->actionID())
                         .subscribe(
                             [done, phone](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
                               if (auto self = done()) self->changed(phone);
                             },
                             [done](const Error& error) {
                               done();
                               StatusOverlay::showError(QString::fromStdString(errorMessage(error)));
                             },
                             [] {}));
}

void QKLUserMobileController::changed(const std::string& phone) {
  std::weak_ptr<ViewController> weak = weak_from_this();
  SuccessDetailsOverlay::show("帐号更新成功!",
                              QString::fromStdString("恭喜！您的手机号码已经更新为\n" + phone +
                                                     ", 下次记得使用此号码\n登录，登录密码保持不变~"),
                              [weak] {
                                auto self = weak.lock();
                                if (self && self->navigationController()) self->navigationController()->popViewController(true);
                              });
}

}  // namespace qkl
