#ifndef QKL_HOMEWORK_STYLEDTEXT_H_
#define QKL_HOMEWORK_STYLEDTEXT_H_

#include <string>
#include <vector>

#include "common/TextStyle.h"

namespace qkl {

// A text drawn in runs of their own style (a caption and its value, a right count in green and a
// wrong count in red).
using StyledText = std::vector<AttributedText>;

inline std::string plainText(const StyledText& text) {
  std::string plain;
  for (const AttributedText& run : text) plain += run.text;
  return plain;
}

}  // namespace qkl

#endif  // QKL_HOMEWORK_STYLEDTEXT_H_
