/*
 * Builds a form with one text field and sends the nickname typed there through the view model.
 * Each text change reruns the nickname check and sets the confirm button from its result, so
 * confirmAction() does no check of its own. Without a session viewDidLoad() creates no view model,
 * and a confirm then only shows the unavailable text. loadView() has to run first, since
 * viewDidLoad() uses the field and button it creates.
 */
#include "account/screens/QKLUpdateNickNameViewController.h"

#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/QKLUpdateNickNameViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "transport/QKLThriftSession.h"
#include "ui/View.h"

namespace qkl {

void QKLUpdateNickNameViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  nameTextField_ = AccountForm::field("昵称（2-10个字）", root, column);
  confirmButton_ = AccountForm::greenButton("确定", root);
  column->addSpacing(10);
  column->addWidget(confirmButton_);
  column->addStretch();
  setView(root);
}

void QKLUpdateNickNameViewController::viewDidLoad() {
  navigationItem()->setHidesBackButton(true);
  if (services_.hasSession()) viewModel_ = std::make_shared<QKLUpdateNickNameViewModel>(*services_.session, *services_.profile, *services_.login);
  setTitle("设置昵称");
  subscriptions_.add(nameTextField_->textSignal().subscribeNext(
      [this](const std::string& name) { confirmButton_->setEnabled(Utils::isValidateNickName(name)); }));
  confirmButton_->setTapAction([this] { confirmAction(); });
}

void QKLUpdateNickNameViewController::confirmAction() {
  if (!viewModel_) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return;
  }
  StatusOverlay::showBusy();
  // Both outcomes report to the overlay that showBusy() raised: success dismisses it, an error
  // puts its text there. The handlers capture nothing of the controller.
  subscriptions_.add(viewModel_->updateUserNameWithNickName(nameTextField_->textString())
                         .subscribe([](const std::shared_ptr<QKLModifyUserInfoRsp>&) { StatusOverlay::dismiss(); },
                                    [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
                                    [] {}));
}

}  // namespace qkl
