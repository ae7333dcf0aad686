#ifndef QKL_COMMON_SCREENS_QKLYELLOWBAR_H_
#define QKL_COMMON_SCREENS_QKLYELLOWBAR_H_

#include <functional>
#include <string>

#include "ui/Button.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {

// The yellow notice bar over a list ("YellowBar"): one button-wide line of text that runs
// checkToBlock when tapped and one is set.
// Main thread only.
class QKLYellowBar : public TableViewHeaderFooterView {
  Q_OBJECT

 public:
  explicit QKLYellowBar(std::string reuseIdentifier = "YellowBar", QWidget* parent = nullptr);

  Button* tipsBtn() const { return tipsBtn_; }
  void setCheckToBlock(std::function<void()> block) { checkToBlock_ = std::move(block); }

  void checkAction();

  QSizeF sizeThatFits(const QSizeF& size) const override { return QSizeF(size.width(), 36); }

 protected:
  void layoutSubviews() override;

 private:
  Button* tipsBtn_;
  std::function<void()> checkToBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLYELLOWBAR_H_
