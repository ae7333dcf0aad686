#ifndef QKL_UI_TEXTVIEW_H_
#define QKL_UI_TEXTVIEW_H_

#include <QPlainTextEdit>
#include <functional>
#include <string>

#include "foundation/Property.h"
#include "foundation/Signal.h"
#include "ui/TextInputRules.h"

namespace qkl {

// A text input of several lines, with the same rules as TextField. When a should-return block
// is set, Return runs it and inserts a line break only when it answers true (a comment bar sends
// on Return instead).
// Main thread only.
class TextView : public QPlainTextEdit {
  Q_OBJECT

 public:
  explicit TextView(QWidget* parent = nullptr);

  std::string textString() const { return toPlainText().toStdString(); }
  void setTextString(const std::string& text);
  void setPlaceholder(const std::string& placeholder);
  void setKeyboardType(KeyboardType type) { rules_.keyboardType = type; }
  void setReturnKeyType(ReturnKeyType type) { returnKeyType_ = type; }
  void setMaxLength(int units) { rules_.maxLength = units; }
  void setShouldChangeText(ShouldChangeText block) { rules_.shouldChange = std::move(block); }
  void setShouldReturn(std::function<bool(TextView&)> block) { shouldReturn_ = std::move(block); }

  Signal<std::string> textSignal() const { return text_.values(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  TextInputRules rules_;
  ReturnKeyType returnKeyType_ = ReturnKeyType::kDefault;
  std::function<bool(TextView&)> shouldReturn_;
  QString accepted_;
  bool restoring_ = false;
  bool fromCode_ = false;
  Property<std::string> text_;
};

}  // namespace qkl

#endif  // QKL_UI_TEXTVIEW_H_
