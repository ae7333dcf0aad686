/*
 * Collects a school's name, a contact, a phone number and one of two roles, and enables the submit
 * button only while all of them are acceptable. confirmAction hands the values to the view model,
 * which is built over feedback_, and follows the result through a subscription. Success shows a
 * notice and pops the screen two seconds later; failure shows the reason and leaves the form as it
 * is.
 */
#include "account/screens/QKLShoolRegisterViewController.h"

#include <QHBoxLayout>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "account/QKLSchoolRegisterViewModel.h"
#include "account/Utils.h"
#include "account/screens/AccountForm.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "platform/FeedbackClient.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/View.h"

namespace qkl {
namespace {

// These texts are both the button titles and the role values that are submitted, so rewording a
// title also changes what is sent. The bar in the second is plain text.
constexpr const char* kStaff = "学校工作人员";
constexpr const char* kFamily = "学生|家长";

// Builds a radio-style choice from title text alone: a hollow circle normally, a filled one when
// selected. The buttons do not know each other; viewDidLoad makes them exclusive.
Button* roleButton(const char* title, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(std::string("○ ") + title);
  button->setTitle(std::string("● ") + title, ControlState::kSelected);
  button->setTitleColor(QColor(0x66, 0x66, 0x66));
  button->setTitleColor(AccountForm::kGreen, ControlState::kSelected);
  button->setTitleFont(systemFont(15));
  button->setFixedHeight(44);
  return button;
}

}  // namespace

// feedback_ is taken from services_, which must therefore stay declared before it; the parameter
// has already been moved from.
QKLShoolRegisterViewController::QKLShoolRegisterViewController(AccountServices services)
    : services_(std::move(services)), feedback_(services_.feedback) {}

QKLShoolRegisterViewController::~QKLShoolRegisterViewController() = default;

bool QKLShoolRegisterViewController::isvalidateSchoolName(const std::string& text) {
  const QString name = QString::fromStdString(text);
  // Length is counted in UTF-16 units, not bytes: "第一中学" counts as 4, although it takes 12 bytes
  // in UTF-8. The forbidden characters are all ASCII, so searching the raw bytes cannot hit part
  // of a Chinese character.
  return name.size() >= 3 && name.size() <= 20 && text.find_first_of("#$%^&*~.`") == std::string::npos;
}

bool QKLShoolRegisterViewController::isValidatePhone(const std::string& text) {
  // Static, so the pattern is built once, on the first call. Separators are refused: "01012345678"
  // passes, "010-12345678" does not.
  static const QRegularExpression digits("^[0-9]{1,15}$");
  return !text.empty() && digits.match(QString::fromStdString(text)).hasMatch();
}

void QKLShoolRegisterViewController::loadView() {
  QVBoxLayout* column = nullptr;
  View* root = AccountForm::page(&column);
  schoolNameTextField_ = AccountForm::field("学校名称", root, column);
  nameTextField_ = AccountForm::field("联系人", root, column);
  phoneTextField_ = AccountForm::field("联系电话", root, column);
  phoneTextField_->setKeyboardType(KeyboardType::kNumberPad);
  auto* roles = new QHBoxLayout;
  role1_ = roleButton(kStaff, root);
  role2_ = roleButton(kFamily, root);
  roles->addWidget(role1_);
  roles->addWidget(role2_);
  column->addLayout(roles);
  confirmButton_ = AccountForm::greenButton("提交申请", root);
  column->addWidget(confirmButton_);
  tipLabel_ = new QKLAttributedLabel(root);
  tipLabel_->setTextFont(systemFont(13));
  tipLabel_->setTextColor(QColor(0x99, 0x99, 0x99));
  tipLabel_->setNumberOfLines(0);
  column->addWidget(tipLabel_);
  column->addStretch();
  setView(root);
}

void QKLShoolRegisterViewController::viewDidLoad() {
  // Must exist before the submit button can be tapped, as confirmAction uses it unchecked.
  viewModel_ = std::make_shared<QKLSchoolRegisterViewModel>(feedback_);
  setTitle("学校注册");
  AccountForm::setHelpText(services_, tipLabel_, "提交成功后，" + services_.appName() + "客服会尽快与您联系。您也可以拨打电话" +
                                          services_.serviceTel() + "，了解最新进度。");
  // Each edit rechecks the whole form, not just the field that changed.
  for (TextField* field : {schoolNameTextField_.data(), nameTextField_.data(), phoneTextField_.data()}) {
    subscriptions_.add(field->textSignal().subscribeNext([this](const std::string&) { updateConfirmButton(); }));
  }
  // Selecting one role clears the other, so a tap leaves exactly one selected. The recheck is
  // needed here too, because a role change sends no text signal.
  role1_->setTapAction([this] {
    role1_->setSelected(true);
    role2_->setSelected(false);
    updateConfirmButton();
  });
  role2_->setTapAction([this] {
    role2_->setSelected(true);
    role1_->setSelected(false);
    updateConfirmButton();
  });
  confirmButton_->setTapAction([this] { confirmAction(); });
  updateConfirmButton();
}

// A role is required as well as the three texts, so complete fields alone leave the button
// disabled.
void QKLShoolRegisterViewController::updateConfirmButton() {
  confirmButton_->setEnabled(isvalidateSchoolName(schoolNameTextField_->textString()) &&
                             Utils::isValidateNickName(nameTextField_->textString()) &&
                             isValidatePhone(phoneTextField_->textString()) &&
                             (role1_->isSelected() || role2_->isSelected()));
}

// The empty result means no role is chosen, a state in which updateConfirmButton keeps the button
// disabled.
std::string QKLShoolRegisterViewController::roleText() const {
  if (role1_->isSelected()) return kStaff;
  if (role2_->isSelected()) return kFamily;
  return "";
}

// The fields are not checked again here: the enabled state of the button is the only gate, so a
// direct caller must make sure that the form is valid.
void QKLShoolRegisterViewController::confirmAction() {
  StatusOverlay::showBusy();
  std::weak_ptr<ViewController> weak = weak_from_this();
  // Keeps the subscription with the screen. Success is handled when the form value arrives, which
  // is why the completion handler is empty.
  subscriptions_.add(viewModel_
                         ->requestRegisterWithSchoolName(schoolNameTextField_->textString(), nameTextField_->textString(),
                                                         phoneTextField_->textString(), roleText())
                         .subscribe(
                             [weak](const QKLSchoolRegisterViewModel::Form&) {
                               StatusOverlay::showSuccess("您的申请已提交成功！");
                               auto main = MainQueue::current();
                               // Without a main queue the success notice still appears, but the
                               // screen stays open.
                               if (!main) return;
                               // The screen is held weakly during the two seconds; if it has been
                               // destroyed by then, nothing is popped.
                               main->postAfter(std::chrono::seconds(2), [weak] {
                                 auto self = weak.lock();
                                 if (self && self->navigationController()) self->navigationController()->popViewController(true);
                               });
                             },
                             [](const Error& error) { StatusOverlay::showError(QString::fromStdString(errorMessage(error))); },
                             [] {}));
}

}  // namespace qkl
