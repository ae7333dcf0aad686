#ifndef QKL_ACCOUNT_SCREENS_ACCOUNTFORM_H_
#define QKL_ACCOUNT_SCREENS_ACCOUNTFORM_H_

#include <QColor>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>
#include <string>

class QVBoxLayout;
class QWidget;

class ZAVuzuv;

namespace qkl {

class Button;
class Label;
struct Error;
class TextField;
class View;
class QKLAttributedLabel;
class HttpTask;
class SmsCountdown;
class ViewController;
struct AccountServices;

// The pieces the account screens share: their look (a grey page of white rows, a green button),
// the keystroke rules of their number and password fields, the service telephone line, the text
// of an account-library error and the SMS-code countdown.
// Main thread only.
namespace AccountForm {

inline const QColor kGreen(0x39, 0xb5, 0x4a);
inline const QColor kLightGreen(182, 228, 184);  // red 0.7137, green 0.8941, blue 0.7216

// A page with a column of rows; `layout` receives the column.
View* page(QVBoxLayout** layout);
TextField* field(const std::string& placeholder, QWidget* parent, QVBoxLayout* layout);
Button* greenButton(const std::string& title, QWidget* parent);
// A code button beside `field` in one row.
Button* codeButton(QWidget* parent);
// The new-password row: a secure field and its "显示" / "隐藏" button, added to `layout`.
void newPasswordRow(QWidget* parent, QVBoxLayout* layout, TextField** field, Button** eye);
// A navigation-bar style text button in the shared title colours.
Button* barButton(const std::string& title, int fontSize, QWidget* parent);

// Typing stops once the field holds 11 composed characters; deleting always works, and a paste
// into a shorter text is taken whole.
void limitToElevenCharacters(TextField* field);
// Only ASCII letters and digits can be typed or pasted; deleting always works.
void acceptPasswordCharacters(TextField* field);

// Sizes a label to its text: full width (`width` points) and as many lines as it needs, or, for
// a short label on a row, its natural size.
void fitHeight(Label* label, double width = 345);
void fitSize(Label* label);

// Offers to call `tel` ("telprompt://<tel>") through the link navigator of `services`.
void call(const AccountServices& services, const std::string& tel);
// `label` shows `text` with the first occurrence of the service number as a call link.
void setHelpText(const AccountServices& services, QKLAttributedLabel* label, const std::string& text);

// libraryErrorMessage() of `error`.
QString libraryMessage(const Error& error);

// Asks the account library to send an SMS code to the phone number in `phoneField`: a number
// that is not a mobile one is refused with a hint; otherwise `codeButton` stays disabled until
// the request fails, and `countdown` starts once the code is sent. `screen` owns the button and
// the countdown; once it is gone the reply touches neither. Returns the request, or none when it
// was not sent (a bad number, or no library: both say so).
std::shared_ptr<HttpTask> sendSmsCode(const std::weak_ptr<ZAVuzuv>& library, const TextField& phoneField,
                                      const std::shared_ptr<ViewController>& screen, Button* codeButton,
                                      SmsCountdown* countdown);

}  // namespace AccountForm

}  // namespace qkl

#endif  // QKL_ACCOUNT_SCREENS_ACCOUNTFORM_H_
