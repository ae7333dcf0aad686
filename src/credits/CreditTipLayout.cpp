#include "credits/CreditTipLayout.h"

#include <algorithm>

namespace qkl {

CreditTipLayout::Rect CreditTipLayout::strip(double hostWidth, double hostHeight) {
  const double width = std::max(0.0, hostWidth - 32);
  const double height = 48;
  return Rect{(hostWidth - width) / 2, hostHeight / 2 - 30 - height / 2, width, height};
}

CreditTipLayout::Rect CreditTipLayout::text(double width, double height, double textWidth, double textHeight) {
  return Rect{width / 2 + 12 - textWidth / 2, height / 2 - textHeight / 2, textWidth, textHeight};
}

CreditTipLayout::Rect CreditTipLayout::icon(const Rect& text, double height) {
  return Rect{text.x - 5 - kIcon, height / 2 - kIcon / 2, kIcon, kIcon};
}

}  // namespace qkl
