/*
 * Edits the account name and binds it through a view model. Typing only switches the save button
 * on and off, by length and by difference from the original name; saveAction then tests for an
 * empty, unchanged or invalid name and for a missing session, in that order, before it sends
 * anything. A success shows a message and pops the screen 1.5 s later, while a failure shows the
 * error text and leaves the form open.
 */
#include "account/screens/QKLBindUserNameController.h"

#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/QKLBindUserNameViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"
#include "ui/AlertController.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {

void QKLBindUserNameController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  userNameTextField_ = AccountForm::field("6-30位字母或数字", root, column);
  userNameTextField_->setKeyboardType(KeyboardType::kASCIICapable);
  // The navigation bar carries the button; this one keeps its state for the bar item.
  saveButton_ = AccountForm::barButton("保存", 16, root);
  saveButton_->hide();
  column->addStretch();
  setView(root);
}

void QKLBindUserNameController::viewDidLoad() {
  if (services_.hasSession()) viewModel_ = std::make_shared<QKLBindUserNameViewModel>(*services_.session, *services_.profile, *services_.login);
  setTitle("设置帐号");
  if (!originUserName_.empty()) userNameTextField_->setTextString(originUserName_);
  auto save = BarButtonItem::withTitle("保存", [this] { saveAction(); });
  navigationItem()->setRightBarButtonItem(save);
  saveButton_->setTapAction([this] { saveAction(); });
  subscriptions_.add(userNameTextField_->textSignal().subscribeNext([this, save](const std::string& name) {
    // Length is counted in QString's UTF-16 units, not UTF-8 bytes: 5 letters disable saving, 6 to
    // 30 enable it, 31 disable it again. Which characters are allowed is left to saveAction.
    const auto units = QString::fromStdString(name).size();
    const bool enabled = units >= 6 && units <= 30 && name != originUserName_;
    saveButton_->setEnabled(enabled);
    // The bar item is set again only when its state flips: going from 5 to 6 letters does it,
    // going from 6 to 7 does not.
    if (save->enabled != enabled) {
      save->enabled = enabled;
      navigationItem()->setRightBarButtonItem(save);
    }
  }));
}

void QKLBindUserNameController::alert(const std::string& title) {
  auto alert = AlertController::alertController(title, "", AlertControllerStyle::kAlert);
  alert->addAction({"确定", AlertActionStyle::kCancel, nullptr});
  presentViewController(alert, true);
}

void QKLBindUserNameController::saveAction() {
  const std::string name = userNameTextField_->textString();
  if (name.empty()) return;
  // Tested before validity, so an unchanged name is reported as unchanged even if it would fail
  // the rules for custom names.
  if (name == originUserName_) {
    alert("您的账号未做任何改变！");
    return;
  }
  if (!Utils::isValidateCustomName(name)) {
    alert("请输入合法的用户名后重试！");
    return;
  }
  if (!viewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Success is taken from the response value; completion by itself does nothing.
  subscriptions_.add(viewModel_->BindUserNameWithName(name).subscribe(
      [weak](const std::shared_ptr<QKLModifyUserInfoRsp>&) {
        StatusOverlay::showSuccess("绑定帐号成功!");
        auto main = MainQueue::current();
        if (!main) return;
        main->postAfter(std::chrono::milliseconds(1500), [weak] {
          auto self = weak.lock();
          if (self && self->navigationController()) self->navigationController()->popViewController(true);
        });
      },
      [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); }, [] {}));
}

}  // namespace qkl
