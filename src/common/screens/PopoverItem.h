#ifndef QKL_COMMON_SCREENS_POPOVERITEM_H_
#define QKL_COMMON_SCREENS_POPOVERITEM_H_

#include <functional>
#include <string>

#include "ui/Image.h"

namespace qkl {

// One row of a PopoverView.
struct PopoverItem {
  std::string title;
  Image icon;                     // may be null
  std::function<void()> handler;  // may be empty
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_POPOVERITEM_H_
