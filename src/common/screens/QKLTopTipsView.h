#ifndef QKL_COMMON_SCREENS_QKLTOPTIPSVIEW_H_
#define QKL_COMMON_SCREENS_QKLTOPTIPSVIEW_H_

#include <functional>
#include <string>

#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {

// The tips bar over a list ("TopTips"): a line of text and a button with its own title label;
// the button runs jumpToBlock when one is set.
// Main thread only.
class QKLTopTipsView : public TableViewHeaderFooterView {
  Q_OBJECT

 public:
  explicit QKLTopTipsView(std::string reuseIdentifier = "TopTips", QWidget* parent = nullptr);

  Label* tips() const { return tips_; }
  Button* stateBtn() const { return stateBtn_; }
  Label* buttonTitleLabel() const { return buttonTitleLabel_; }
  void setJumpToBlock(std::function<void()> block) { jumpToBlock_ = std::move(block); }

  void jumpTo();

  QSizeF sizeThatFits(const QSizeF& size) const override { return QSizeF(size.width(), 40); }

 protected:
  void layoutSubviews() override;

 private:
  Label* tips_;
  Button* stateBtn_;
  Label* buttonTitleLabel_;
  std::function<void()> jumpToBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLTOPTIPSVIEW_H_
