#ifndef QKL_COMMON_SCREENS_PICKERTOOLBAR_H_
#define QKL_COMMON_SCREENS_PICKERTOOLBAR_H_

#include <functional>

#include "ui/View.h"

namespace qkl {

class Button;

// The 44-point bar over a picker sheet: "取消" at the left, "完成" at the right.
// Main thread only.
class PickerToolbar : public View {
  Q_OBJECT

 public:
  static constexpr double kHeight = 44;

  PickerToolbar(std::function<void()> cancel, std::function<void()> done, QWidget* parent = nullptr);

  Button* cancelButton() const { return cancel_; }
  Button* doneButton() const { return done_; }

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  Button* cancel_;
  Button* done_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_PICKERTOOLBAR_H_
