#ifndef QKL_SHELL_SCREENS_TABPLACEHOLDERCONTROLLER_H_
#define QKL_SHELL_SCREENS_TABPLACEHOLDERCONTROLLER_H_

#include <string>

#include "ui/ViewController.h"

namespace qkl {

// A plain screen that stands for one whose part of the client is not in this build: only its
// title, in the navigation bar and on its tab.
// Main thread only.
class TabPlaceholderController : public ViewController {
 public:
  explicit TabPlaceholderController(std::string title);
  void loadView() override;
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_TABPLACEHOLDERCONTROLLER_H_
