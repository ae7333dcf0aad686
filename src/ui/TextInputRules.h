#ifndef QKL_UI_TEXTINPUTRULES_H_
#define QKL_UI_TEXTINPUTRULES_H_

#include <QString>
#include <functional>

namespace qkl {

enum class KeyboardType {
  kDefault,
  kASCIICapable,  // letters, digits and ASCII punctuation only
  kNumberPad,     // digits only
  kPhonePad,      // digits, "+", "*", "#"
  kEmailAddress,
};
enum class ReturnKeyType { kDefault, kDone, kNext, kSend, kSearch, kGo };

// Decides an edit of a text input: `location` and `length` (UTF-16 units of the old text) are
// replaced by `replacement`. Returning false refuses the edit; the text stays as it was.
using ShouldChangeText = std::function<bool(int location, int length, const QString& replacement)>;

// The rules a text field or view applies to every edit, typed or pasted: the keyboard type's
// characters, a length limit in UTF-16 units (a deletion is always taken), then the owner's
// block.
struct TextInputRules {
  KeyboardType keyboardType = KeyboardType::kDefault;
  int maxLength = 0;  // 0: no limit
  ShouldChangeText shouldChange;

  // Whether the edit from `before` to `after` is taken.
  bool accepts(const QString& before, const QString& after) const;
};

}  // namespace qkl

#endif  // QKL_UI_TEXTINPUTRULES_H_
