#ifndef QKL_APP_WEBUNAVAILABLECONTROLLER_H_
#define QKL_APP_WEBUNAVAILABLECONTROLLER_H_

#include <string>

#include "ui/ViewController.h"

namespace qkl {

// Stands where a web page would open when the browser's module cannot be loaded: says that the
// page cannot be shown, and why.
// Main thread only.
class WebUnavailableController : public ViewController {
 public:
  static constexpr const char* kMessage = "网页组件加载失败，无法打开网页";

  explicit WebUnavailableController(std::string reason);

  const std::string& reason() const { return reason_; }
  void loadView() override;

 private:
  std::string reason_;
};

}  // namespace qkl

#endif  // QKL_APP_WEBUNAVAILABLECONTROLLER_H_
