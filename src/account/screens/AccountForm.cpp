/*
 * Builds the widgets that the account screens have in common and holds the behaviour attached to
 * them. The builders return widgets parented to the caller's widget, while the edit rules install
 * a callback that accepts or refuses a change before it happens. The help text and call() both
 * lead to a "telprompt" link, and sendSmsCode() runs from checking the number to starting the
 * countdown.
 */
#include "account/screens/AccountForm.h"

#include <QHBoxLayout>
#include <QTextBoundaryFinder>
#include <QVBoxLayout>

#include "account/AccountSignIn.h"
#include "account/Password.h"
#include "account/Utils.h"
#include "account/screens/AccountServices.h"
#include "account/screens/SmsCountdown.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/StatusOverlay.h"
#include "foundation/Error.h"
#include "foundation/MainQueue.h"
#include "ui/Button.h"
#include "ui/Button.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/TextField.h"

#include <cmath>
#include "ui/TextField.h"
#include "ui/View.h"
#include "zavuzuv/QNSDKError.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl {
namespace AccountForm {
namespace {

int composedCharacters(const QString& text) {
  // The finder starts at 0 and toNextBoundary() returns -1 past the end, so each step counts one
  // grapheme: "e" with a combining accent counts 1, the empty text 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  int count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

}  // namespace

View* page(QVBoxLayout** layout) {
  auto* root = new View;
  root->setBackgroundColor(QColor(0xf5, 0xf5, 0xf5));
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(15, 15, 15, 15);
  column->setSpacing(10);
  *layout = column;
  return root;
}

// With a null `layout` the field is only created, and the caller places it, as newPasswordRow()
// does to put it beside a button.
TextField* field(const std::string& placeholder, QWidget* parent, QVBoxLayout* layout) {
  auto* text = new TextField(parent);
  text->setPlaceholder(placeholder);
  text->setFixedHeight(44);
  text->setTextMargins(10, 0, 10, 0);  // as the sign-in fields: the text clear of the edge
  text->setShouldReturn([](TextField& f) {
    f.clearFocus();
    return false;
  });
  if (layout) layout->addWidget(text);
  return text;
}

Button* greenButton(const std::string& title, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleColor(Qt::white);
  button->setTitleFont(boldSystemFont(17));
  button->setBackgroundColor(kGreen);
  button->setCornerRadius(4);
  button->setFixedHeight(44);
  return button;
}

Button* codeButton(QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle("获取验证码");
  button->setTitleColor(kGreen);
  button->setTitleColor(QColor(0x99, 0x99, 0x99), ControlState::kDisabled);
  button->setTitleFont(systemFont(14));
  button->setBorder(1, kGreen);
  button->setCornerRadius(4);
  button->setFixedSize(110, 44);
  return button;
}

// The parameter `field` hides the function of that name, hence the qualified call. The button gets
// its two titles but no action here: switching its selected state and the field's secure entry is
// left to the caller.
void newPasswordRow(QWidget* parent, QVBoxLayout* layout, TextField** field, Button** eye) {
  auto* row = new QHBoxLayout;
  *field = AccountForm::field("新密码（6-16位字母或数字）", parent, nullptr);
  (*field)->setSecureTextEntry(true);
  *eye = new Button(parent);
  (*eye)->setTitle("显示");
  (*eye)->setTitle("隐藏", ControlState::kSelected);
  (*eye)->setTitleColor(kGreen);
  (*eye)->setFixedSize(60, 44);
  row->addWidget(*field);
  row->addWidget(*eye);
  layout->addLayout(row);
}

Button* barButton(const std::string& title, int fontSize, QWidget* parent) {
  auto* button = new Button(parent);
  button->setTitle(title);
  button->setTitleFont(systemFont(fontSize));
  button->setTitleColor(kGreen);
  button->setTitleColor(kLightGreen, ControlState::kHighlighted);
  button->setTitleColor(kLightGreen, ControlState::kDisabled);
  // Sized last, because the title and the font decide the measure.
  button->sizeToFit();
  return button;
}

void limitToElevenCharacters(TextField* field) {
  // The text before the edit: the field's own text may already show the edit while it is judged.
  auto before = std::make_shared<QString>(field->text());
  // Both lambdas share the one string, so it lives as long as either does. With `field` as the
  // context object, Qt drops the connection when the field is destroyed.
  QObject::connect(field, &QLineEdit::textChanged, field, [before](const QString& text) { *before = text; });
  field->setShouldChangeText([before](int, int, const QString& replacement) {
    // The limit looks at the text before the edit, not at the result: with 10 characters a paste
    // of 5 is taken and gives 15, with 11 one more character is refused. An empty replacement is a
    // deletion and skips the count.
    return replacement.isEmpty() || composedCharacters(*before) <= 10;
  });
}

void acceptPasswordCharacters(TextField* field) {
  field->setKeyboardType(KeyboardType::kASCIICapable);
  // Only the inserted piece is judged, and as a whole: a paste of "abc-1" is refused entirely, not
  // stripped of its dash.
  field->setShouldChangeText(
      [](int, int, const QString& replacement) { return replacement.isEmpty() || validatePassword(replacement.toStdString()); });
}

void fitHeight(Label* label, double width) {
  // Rounded up because the widget takes whole pixels: a height of 40.2 becomes 41, where plain
  // truncation to 40 would cut the text.
  label->setFixedHeight(static_cast<int>(std::ceil(label->sizeThatFits(QSizeF(width, 10000)).height())));
}

void fitSize(Label* label) {
  // The bound of 10000 is meant to be wider than a short label's text, so the text is measured
  // without wrapping.
  const QSizeF size = label->sizeThatFits(QSizeF(10000, 10000));
  label->setFixedSize(static_cast<int>(std::ceil(size.width())), static_cast<int>(std::ceil(size.height())));
}

void call(const AccountServices& services, const std::string& tel) {
  if (tel.empty()) return;
  services.openURL("telprompt://" + tel);
}

void setHelpText(const AccountServices& services, QKLAttributedLabel* label, const std::string& text) {
  // The text goes in before the link, whose position refers to it, and links from an earlier call
  // are cleared so that a reused label does not keep old ranges.
  label->setText(text);
  label->clearLinks();
  const std::string tel = services.serviceTel();
  const QString whole = QString::fromStdString(text);
  // An empty number must be caught first, since indexOf() finds an empty string at 0. Position and
  // length are in QString's UTF-16 units: after "客服" the number starts at 2, while its UTF-8 byte
  // offset would be 6.
  const int at = tel.empty() ? -1 : whole.indexOf(QString::fromStdString(tel));
  if (at >= 0) label->addLink("telprompt://" + tel, at, static_cast<int>(QString::fromStdString(tel).size()));
  fitHeight(label);
}

QString libraryMessage(const Error& error) { return QString::fromStdString(libraryErrorMessage(error)); }

std::shared_ptr<HttpTask> sendSmsCode(const std::weak_ptr<ZAVuzuv>& library, const TextField& phoneField,
                                      const std::shared_ptr<ViewController>& screen, Button* codeButton,
                                      SmsCountdown* countdown) {
  const std::string phone = phoneField.textString();
  if (!Utils::isValidateMobilePhone(phone)) {
    StatusOverlay::showInfo("请输入有效的手机号码");
    return nullptr;
  }
  std::shared_ptr<ZAVuzuv> sdk = library.lock();
  if (!sdk) {
    StatusOverlay::showError(AccountSignIn::kUnavailableText);
    return nullptr;
  }
  StatusOverlay::showBusy("发送中...");
  // Disabled before the request starts, so a second tap cannot send another code meanwhile.
  // Success does not enable it again here; failure does.
  codeButton->setEnabled(false);
  // The callbacks hold the screen weakly, so a pending request does not keep it alive. The raw
  // button and countdown pointers are used only after lock() succeeds; the status message appears
  // even when the screen is gone.
  std::weak_ptr<ViewController> weak = screen;
  return sdk->getSMSValidateCodeWithPhone(
      phone,
      [weak, countdown] {
        StatusOverlay::showSuccess("发送成功");
        if (weak.lock()) countdown->start();
      },
      [weak, codeButton](const Error& error) {
        StatusOverlay::showError(libraryMessage(error));
        if (weak.lock()) codeButton->setEnabled(true);
      });
}

}  // namespace AccountForm

}  // namespace qkl
