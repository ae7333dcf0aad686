#include "ui/TextField.h"

#include <QValidator>

#include "ui/Fonts.h"

namespace qkl {
namespace {

// Every edit of the user (typing, pasting, an input method's commit) passes here with the text it
// would give; text set from code does not. `accepted` is the text before the edit.
class RulesValidator : public QValidator {
 public:
  RulesValidator(QObject* parent, const TextInputRules* rules, const QString* accepted)
      : QValidator(parent), rules_(rules), accepted_(accepted) {}
  State validate(QString& input, int&) const override {
    return rules_->accepts(*accepted_, input) ? Acceptable : Invalid;
  }

 private:
  const TextInputRules* rules_;
  const QString* accepted_;
};

}  // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  setFont(systemFont(15));
  setFrame(false);
  setValidator(new RulesValidator(this, &rules_, &accepted_));
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    accepted_ = text;
    text_.setValue(text.toStdString());
  });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (shouldReturn_) shouldReturn_(*this);
  });
}

void TextField::setPlaceholder(const std::string& placeholder) {
  // The placeholder names the field for a screen reader too, unless a screen named it itself.
  if (accessibleName().isEmpty() || accessibleName() == placeholderText()) {
    setAccessibleName(QString::fromStdString(placeholder));
  }
  setPlaceholderText(QString::fromStdString(placeholder));
}

void TextField::setSecureTextEntry(bool secure) { setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal); }

}  // namespace qkl
