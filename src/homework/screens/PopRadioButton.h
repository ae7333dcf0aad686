#ifndef QKL_HOMEWORK_SCREENS_POPRADIOBUTTON_H_
#define QKL_HOMEWORK_SCREENS_POPRADIOBUTTON_H_

#include <QSizeF>
#include <functional>

#include "ui/Button.h"

namespace qkl {

// The radio button (or check box) of the review popups: the "choose" circle, "choosed" when
// selected, and a title of any number of lines beside it, both from the top left. A tap runs
// selectedBlock with the button; the button leaves its selection to the popup.
// Main thread only.
class PopRadioButton : public Button {
  Q_OBJECT

 public:
  static constexpr double kFontSize = 14;

  explicit PopRadioButton(QWidget* parent = nullptr);

  void setSelectedBlock(std::function<void(PopRadioButton*)> block) { selectedBlock_ = std::move(block); }
  // The given width, and the title's height wrapped to that width, rounded up.
  QSizeF sizeThatFits(const QSizeF& size) const;
  void buttonSelected();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::function<void(PopRadioButton*)> selectedBlock_;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_POPRADIOBUTTON_H_
