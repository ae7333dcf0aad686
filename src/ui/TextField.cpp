#include "ui/TextField.h"

#include "ui/Fonts.h"

namespace qkl {

TextField::TextField(QWidget* parent) : QLineEdit(parent) {
  setFont(systemFont(15));
  setFrame(false);
  connect(this, &QLineEdit::textEdited, this, [this](const QString& edited) {
    if (rules_.accepts(accepted_, edited)) return;
    const int cursor = std::max(0, cursorPosition() - static_cast<int>(edited.size() - accepted_.size()));
    const QSignalBlocker blocker(this);
    setText(accepted_);
    setCursorPosition(std::min(cursor, static_cast<int>(accepted_.size())));
  });
  connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (text == accepted_) return;
    accepted_ = text;
    text_.setValue(text.toStdString());
  });
  connect(this, &QLineEdit::returnPressed, this, [this] {
    if (shouldReturn_) shouldReturn_(*this);
  });
}

void TextField::setPlaceholder(const std::string& placeholder) {
  setPlaceholderText(QString::fromStdString(placeholder));
}

void TextField::setSecureTextEntry(bool secure) { setEchoMode(secure ? QLineEdit::Password : QLineEdit::Normal); }

}  // namespace qkl
