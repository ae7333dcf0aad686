/*
 * Checks edits after Qt has applied them. The textChanged handler compares the new text with
 * accepted_, the last one let through, and either puts that back or stores and publishes the new
 * one. Two flags mark changes made by the handler itself and by the program.
 */
#include "ui/TextView.h"

#include <QKeyEvent>
#include <QTextCursor>

#include "ui/Fonts.h"

namespace qkl {

TextView::TextView(QWidget* parent) : QPlainTextEdit(parent) {
  setFont(systemFont(15));
  setFrameShape(QFrame::NoFrame);
  connect(this, &QPlainTextEdit::textChanged, this, [this] {
    if (restoring_) return;
    const QString now = toPlainText();
    if (now == accepted_) return;
    if (!fromCode_ && !rules_.accepts(accepted_, now)) {
      // Takes the growth off the cursor: typing "x" after "ab" in "abc" leaves it at 3, and 3 - (4
      // - 3) = 2 is where it stood before.
      const int cursor = std::max(0, textCursor().position() - static_cast<int>(now.size() - accepted_.size()));
      restoring_ = true;
      setPlainText(accepted_);
      QTextCursor restored = textCursor();
      restored.setPosition(std::min(cursor, static_cast<int>(accepted_.size())));
      setTextCursor(restored);
      restoring_ = false;
      return;
    }
    accepted_ = now;
    text_.setValue(now.toStdString());
  });
}

void TextView::setTextString(const std::string& text) {
  // setPlainText() emits textChanged before it returns, so the flag covers the handler, which then
  // skips the rules but still publishes.
  fromCode_ = true;
  setPlainText(QString::fromStdString(text));
  fromCode_ = false;
}

void TextView::setPlaceholder(const std::string& placeholder) {
  // As a text field's: the placeholder names the view unless a screen named it itself.
  if (accessibleName().isEmpty() || accessibleName() == placeholderText()) {
    setAccessibleName(QString::fromStdString(placeholder));
  }
  setPlaceholderText(QString::fromStdString(placeholder));
}

void TextView::keyPressEvent(QKeyEvent* event) {
  const bool isReturn = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
  if (isReturn && shouldReturn_ && !(event->modifiers() & Qt::ShiftModifier)) {
    if (!shouldReturn_(*this)) {
      event->accept();
      return;
    }
  }
  QPlainTextEdit::keyPressEvent(event);
}

}  // namespace qkl
