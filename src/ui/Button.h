#ifndef QKL_UI_BUTTON_H_
#define QKL_UI_BUTTON_H_

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <functional>
#include <map>
#include <string>

#include "ui/Geometry.h"
#include "ui/Image.h"

namespace qkl {

enum class ControlState { kNormal, kHighlighted, kSelected, kDisabled };

// A button with a title, an image and a background image per state (a state without its own
// value shows the normal one), edge insets for its content, and a touch area that may reach
// beyond its bounds. The image stands left of the title; both are centred.
// Main thread only.
class Button : public QAbstractButton {
  Q_OBJECT

 public:
  explicit Button(QWidget* parent = nullptr);

  void setTitle(const std::string& title, ControlState state = ControlState::kNormal);
  std::string title(ControlState state = ControlState::kNormal) const;
  // Default: the tint #42739a (disabled: #bbbbbb).
  void setTitleColor(const QColor& color, ControlState state = ControlState::kNormal);
  void setImage(Image image, ControlState state = ControlState::kNormal);
  void setBackgroundImage(Image image, ControlState state = ControlState::kNormal);
  // Default: the system font of 15 points.
  void setTitleFont(const QFont& font);
  // A disabled button without a fill of its own for that state draws its normal fill faded, and
  // its title too unless the title has a disabled colour of its own: a filled button never looks
  // tappable while it is not.
  void setBackgroundColor(const QColor& color, ControlState state = ControlState::kNormal);
  void setCornerRadius(double radius);
  void setBorder(double width, const QColor& color);

  void setSelected(bool selected);
  bool isSelected() const { return selected_; }
  // The state drawn now: disabled, else highlighted while pressed, else selected, else normal.
  ControlState currentState() const;

  // Defaults: zero.
  void setContentEdgeInsets(EdgeInsets insets);
  void setTitleEdgeInsets(EdgeInsets insets);
  void setImageEdgeInsets(EdgeInsets insets);
  // Shrinks (positive) or widens (negative) the area that takes touches. Default: zero.
  void setHitEdgeInsets(EdgeInsets insets) { hitInsets_ = insets; }

  // Runs on every tap (as does the clicked() signal).
  void setTapAction(std::function<void()> action) { tapAction_ = std::move(action); }

  QSize sizeHint() const override;
  void sizeToFit() { resize(sizeHint()); }

 protected:
  void paintEvent(QPaintEvent* event) override;
  bool hitButton(const QPoint& pos) const override;

 private:
  template <typename T>
  const T* lookup(const std::map<ControlState, T>& values) const;

  std::map<ControlState, std::string> titles_;
  std::map<ControlState, QColor> titleColors_;
  std::map<ControlState, Image> images_;
  std::map<ControlState, Image> backgrounds_;
  std::map<ControlState, QColor> backgroundColors_;
  double cornerRadius_ = 0;
  double borderWidth_ = 0;
  QColor borderColor_;
  bool selected_ = false;
  EdgeInsets contentInsets_;
  EdgeInsets titleInsets_;
  EdgeInsets imageInsets_;
  EdgeInsets hitInsets_;
  std::function<void()> tapAction_;
};

}  // namespace qkl

#endif  // QKL_UI_BUTTON_H_
