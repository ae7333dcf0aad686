#ifndef QKL_UI_TEXTFIELD_H_
#define QKL_UI_TEXTFIELD_H_

#include <QLineEdit>
#include <functional>
#include <string>

#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "ui/TextInputRules.h"

namespace qkl {

// A one-line text input. Every edit (typed, pasted, from an input method) passes the rules of
// TextInputRules first; a refused edit leaves the text and the cursor as they were. Return runs
// the should-return block.
// Main thread only.
class TextField : public QLineEdit {
  Q_OBJECT

 public:
  explicit TextField(QWidget* parent = nullptr);

  std::string textString() const { return text().toStdString(); }
  void setTextString(const std::string& text) { setText(QString::fromStdString(text)); }
  void setPlaceholder(const std::string& placeholder);
  void setSecureTextEntry(bool secure);
  bool isSecureTextEntry() const { return echoMode() == QLineEdit::Password; }

  void setKeyboardType(KeyboardType type) { rules_.keyboardType = type; }
  KeyboardType keyboardType() const { return rules_.keyboardType; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  ReturnKeyType returnKeyType() const { return returnKeyType_; }
  // Typed and pasted text stops at `units` UTF-16 units; 0 lifts the limit. Text set from code
  // is not cut.
  void setMaxLength(int units) { rules_.maxLength = units; }
  void setShouldChangeText(ShouldChangeText block) { rules_.shouldChange = std::move(block); }
  // Runs on Return; the result is ignored beyond the block's own actions.
  void setShouldReturn(std::function<bool(TextField&)> block) { shouldReturn_ = std::move(block); }

  // The text now, then every change (from the user and from code).
  Signal<std::string> textSignal() const { return text_.values(); }

 private:
  TextInputRules rules_;
  ReturnKeyType returnKeyType_ = ReturnKeyType::kDefault;
  std::function<bool(TextField&)> shouldReturn_;
  QString accepted_;  // the text as the last accepted edit or code left it
  Property<std::string> text_;
};

}  // namespace qkl

#endif  // QKL_UI_TEXTFIELD_H_
