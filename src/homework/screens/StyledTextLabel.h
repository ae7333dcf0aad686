#ifndef QKL_HOMEWORK_SCREENS_STYLEDTEXTLABEL_H_
#define QKL_HOMEWORK_SCREENS_STYLEDTEXTLABEL_H_

#include "homework/StyledText.h"

namespace qkl {

class Label;

// Puts `text` into `label`, each run in its own size and colour; the first run's style is the
// label's own.
void setStyledText(Label* label, const StyledText& text);

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_STYLEDTEXTLABEL_H_
