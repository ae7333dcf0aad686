#ifndef QKL_UI_SWITCH_H_
#define QKL_UI_SWITCH_H_

#include <QAbstractButton>
#include <QColor>
#include <functional>

namespace qkl {

// The on/off switch (51 x 31 points). A tap flips it and runs the value-changed action; setOn()
// from code runs nothing.
// Main thread only.
class Switch : public QAbstractButton {
  Q_OBJECT

 public:
  explicit Switch(QWidget* parent = nullptr);

  bool isOn() const { return isChecked(); }
  void setOn(bool on, bool animated = false);
  // Default: green #4cd964.
  void setOnTintColor(const QColor& color);
  void setValueChangedAction(std::function<void(bool)> action) { valueChanged_ = std::move(action); }

  QSize sizeHint() const override { return QSize(51, 31); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor onTint_{0x4c, 0xd9, 0x64};
  std::function<void(bool)> valueChanged_;
  bool fromCode_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_SWITCH_H_
