#ifndef QKL_COMMON_SCREENS_QKLFOOTERVIEW_H_
#define QKL_COMMON_SCREENS_QKLFOOTERVIEW_H_

#include <functional>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {

// The footer of the page for accounts without the homework-review service: a line of text, the
// service telephone and a button that runs clickBlock when one is set.
// Main thread only.
class QKLFooterView : public View {
  Q_OBJECT

 public:
  explicit QKLFooterView(QWidget* parent = nullptr);

  Label* tips() const { return tips_; }
  Button* telBtn() const { return telBtn_; }
  Button* clickBtn() const { return clickBtn_; }
  void setClickBlock(std::function<void()> block) { clickBlock_ = std::move(block); }

  void clickAction();

  // 114 points with all of its views shown, 66 without.
  static double heightOfViews(bool allShown) { return allShown ? 114 : 66; }

 protected:
  void layoutSubviews() override;

 private:
  Label* tips_;
  Button* telBtn_;
  Button* clickBtn_;
  std::function<void()> clickBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLFOOTERVIEW_H_
