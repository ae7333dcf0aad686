/*
 * Builds the form that binds a phone number and runs it in two steps: the code button asks for an
 * SMS code for the typed number, then the confirm button sends number and code together. Both
 * steps go through a view model that exists only if viewDidLoad found a session; without it each
 * ends in an error text. The screen holds the subscriptions, and their callbacks reach it through
 * weak pointers. loadView has to run before viewDidLoad, which wires up the widgets made there.
 */
#include "account/screens/QKLBindMobileController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/QKLBindMobileViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {
namespace {

std::string tipsText(const std::string& appName) {
  return "绑定手机号码后，您可以通过短信接收作业、通知等内容。也可以通过手机号码进行密码找回。" + appName +
         "承诺非经法定原因或用户事先许可，不会向任何第三方透露用户手机号码。";
}

}  // namespace

QKLBindMobileController::QKLBindMobileController(AccountServices services) : services_(std::move(services)) {}
QKLBindMobileController::~QKLBindMobileController() = default;

void QKLBindMobileController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  phoneTextField_ = AccountForm::field("请输入手机号码", root, column);
  phoneTextField_->setKeyboardType(KeyboardType::kNumberPad);
  auto* row = new QHBoxLayout;
  // No column is passed for this field: it shares a row with the code button, and that row is
  // added to the column as a whole.
  codeTextField_ = AccountForm::field("短信验证码", root, nullptr);
  codeTextField_->setKeyboardType(KeyboardType::kNumberPad);
  codeButton_ = AccountForm::codeButton(root);
  row->addWidget(codeTextField_);
  row->addWidget(codeButton_);
  column->addLayout(row);
  comfirmButton_ = AccountForm::greenButton("绑定", root);
  column->addSpacing(10);
  column->addWidget(comfirmButton_);
  tipsLabel_ = new Label(root);
  tipsLabel_->setTextFont(systemFont(13));
  tipsLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  tipsLabel_->setNumberOfLines(0);
  column->addWidget(tipsLabel_);
  auto* telRow = new QHBoxLayout;
  auto* telPrompt = new Label(std::string("客服电话："), root);
  telPrompt->setTextFont(systemFont(13));
  telPrompt->setTextColor(QColor(0x99, 0x99, 0x99));
  AccountForm::fitSize(telPrompt);
  telButton_ = new Button(root);
  telButton_->setTitleColor(AccountForm::kGreen);
  telButton_->setTitleFont(systemFont(13));
  telRow->addWidget(telPrompt);
  telRow->addWidget(telButton_);
  telRow->addStretch();
  column->addLayout(telRow);
  column->addStretch();
  setView(root);
}

void QKLBindMobileController::viewDidLoad() {
  // The three services are dereferenced here, so hasSession() has to be asked first. Without a
  // session viewModel_ stays null, which both request actions test for.
  if (services_.hasSession()) viewModel_ = std::make_shared<QKLBindMobileViewModel>(*services_.session, *services_.profile, *services_.login);
  setTitle("绑定手机号");
  // The flag is read here for the button and again after a successful bind, where it decides
  // whether the screen pops itself.
  if (showSkipButton_) {
    std::weak_ptr<ViewController> weak = weak_from_this();
    navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("跳过", [weak] {
      if (auto self = std::static_pointer_cast<QKLBindMobileController>(weak.lock())) self->skipAction();
    }));
  }
  countdown_ = std::make_unique<SmsCountdown>(codeButton_);
  // Typing stops after eleven characters in either field; deleting always works.
  AccountForm::limitToElevenCharacters(phoneTextField_);
  AccountForm::limitToElevenCharacters(codeTextField_);
  subscriptions_.add(phoneTextField_->textSignal().subscribeNext([this](const std::string&) { updateConfirmButton(); }));
  subscriptions_.add(codeTextField_->textSignal().subscribeNext([this](const std::string&) { updateConfirmButton(); }));
  tipsLabel_->setText(tipsText(services_.appName()));
  AccountForm::fitHeight(tipsLabel_);
  telButton_->setTitle(services_.serviceTel());
  telButton_->sizeToFit();
  telButton_->setTapAction([this] { callAction(); });
  codeButton_->setTapAction([this] { getCodeAction(); });
  comfirmButton_->setTapAction([this] { confirmAction(); });
  updateConfirmButton();
}

// Runs on a change of either field, because the result depends on both. The code only has to be
// non-empty: a valid number with the code "1" already enables the button.
void QKLBindMobileController::updateConfirmButton() {
  comfirmButton_->setEnabled(Utils::isValidateMobilePhone(phoneTextField_->textString()) &&
                             !codeTextField_->textString().empty());
}

void QKLBindMobileController::skipAction() {
  if (skipBlock_) skipBlock_();
}

// The number to call is taken from the button's title, so other text put into the title would
// become part of the call.
void QKLBindMobileController::callAction() { AccountForm::call(services_, telButton_->title()); }

void QKLBindMobileController::getCodeAction() {
  const std::string phone = phoneTextField_->textString();
  if (!Utils::isValidateMobilePhone(phone)) {
    StatusOverlay::showInfo("请输入有效的手机号码");
    return;
  }
  if (!viewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy("发送中...");
  // Disabled before the request starts, so that a second press cannot ask for another code
  // meanwhile. A failure enables the button again; success starts the countdown on it instead.
  codeButton_->setEnabled(false);
  std::weak_ptr<ViewController> weak = weak_from_this();
  subscriptions_.add(viewModel_->getIdentifyingCode(phone).subscribe(
      [](const int64_t&) {},
      [weak](const Error& error) {
        StatusOverlay::showError(QString::fromStdString(errorMessage(error)));
        if (auto self = std::static_pointer_cast<QKLBindMobileController>(weak.lock())) self->codeButton_->setEnabled(true);
      },
      [weak] {
        StatusOverlay::showSuccess("发送成功");
        if (auto self = std::static_pointer_cast<QKLBindMobileController>(weak.lock())) self->countdown_->start();
      }));
}

// The fields are not checked here. The button's enabled state does that, so code that calls this
// directly has to check number and code first.
void QKLBindMobileController::confirmAction() {
  if (!viewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy();
  std::weak_ptr<ViewController> weak = weak_from_this();
  subscriptions_.add(viewModel_->ModifyUserMobile(phoneTextField_->textString(), codeTextField_->textString())
                         .subscribe([](const std::shared_ptr<QKLModifyUserInfoRsp>&) {},
                                    [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
                                    [weak] {
                                      StatusOverlay::showSuccess("绑定手机号码成功！");
                                      auto self = weak.lock();
                                      auto main = MainQueue::current();
                                      // With a skip button the screen stays where it is after a
                                      // success; without one it pops itself.
                                      if (!self || !main || std::static_pointer_cast<QKLBindMobileController>(self)->showSkipButton_) {
                                        return;
                                      }
                                      // The user may leave during these 1.5 s, so the screen is
                                      // looked up again through the weak pointer and needs a
                                      // navigation controller at that moment, not at the time of
                                      // the success.
                                      main->postAfter(std::chrono::milliseconds(1500), [weak] {
                                        auto screen = weak.lock();
                                        if (screen && screen->navigationController()) {
                                          screen->navigationController()->popViewController(true);
                                        }
                                      });
                                    }));
}

}  // namespace qkl
