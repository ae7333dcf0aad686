#ifndef QKL_COMMON_SCREENS_QKLNAVIGATIONTITLEVIEW_H_
#define QKL_COMMON_SCREENS_QKLNAVIGATIONTITLEVIEW_H_

#include <functional>
#include <string>

#include "ui/View.h"

namespace qkl {

class ImageView;
class Label;

// A navigation-bar title with an arrow that turns up and down when tapped, reporting each turn:
// screens open a drop-down on true and close it on false, and turn the arrow down themselves
// when the drop-down closes by other means.
// Main thread only.
class QKLNavigationTitleView : public View {
  Q_OBJECT

 public:
  static QKLNavigationTitleView* instantiate();
  static QKLNavigationTitleView* instantiateWithTitle(const std::string& title, std::function<void(bool)> clickedBlock);

  Label* titleLabel() const { return titleLabel_; }
  ImageView* titleArrowIcon() const { return titleArrowIcon_; }
  bool isArrowUp() const { return isArrowUp_; }
  void setClickedBlock(std::function<void(bool)> block) { clickedBlock_ = std::move(block); }
  // Half turns of the arrow so far (even: pointing down).
  int arrowTurns() const { return turns_; }

  void actionTitleTouched();
  void setArrowUp();
  void setArrowDown();

  QSizeF sizeThatFits(const QSizeF& size) const override;

 protected:
  void layoutSubviews() override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  explicit QKLNavigationTitleView(QWidget* parent = nullptr);

  Label* titleLabel_;
  ImageView* titleArrowIcon_;
  bool isArrowUp_ = false;
  int turns_ = 0;
  std::function<void(bool)> clickedBlock_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLNAVIGATIONTITLEVIEW_H_
