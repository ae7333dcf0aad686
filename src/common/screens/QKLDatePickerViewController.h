#ifndef QKL_COMMON_SCREENS_QKLDATEPICKERVIEWCONTROLLER_H_
#define QKL_COMMON_SCREENS_QKLDATEPICKERVIEWCONTROLLER_H_

#include <QPointer>
#include <functional>

#include "ui/ViewController.h"

namespace qkl {

// Presents a sheet from the bottom edge of the top-most screen (presented screens included)
// over a dimmed screen, and takes it away on a tap on the dimmed area or on request. One
// presenter serves one showing; it lives as a child of that screen until it is dismissed.
// Main thread only.
class QKLDatePickerViewController : public ViewController {
 public:
  // Nothing is shown when there is no window with a root screen.
  void showPickerView(QWidget* sheet, std::function<void()> completion);
  void dismissWithCompletion(std::function<void()> completion);

  QWidget* pickerView() const { return pickerView_; }
  // The dimmed area was tapped at `point` (view coordinates).
  void tapped(QPointF point);

  void loadView() override;

 private:
  QPointer<QWidget> pickerView_;
  bool dismissing_ = false;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLDATEPICKERVIEWCONTROLLER_H_
