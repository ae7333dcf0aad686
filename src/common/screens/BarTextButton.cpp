/*
 * Builds a spacer item and a text button item for a navigation bar, handing over the button as a
 * maker function and not as a finished widget.
 */
#include "common/screens/BarTextButton.h"

#include "ui/Button.h"
#include "ui/Fonts.h"

namespace qkl {

std::vector<std::shared_ptr<BarButtonItem>> barTextButtonItems(std::string title, double pointSize,
                                                               std::function<void()> action) {
  // Title and size are captured by value, so the maker can run after this function has returned.
  auto make = [title, pointSize](QWidget* parent) -> QAbstractButton* {
    auto* button = new Button(parent);
    button->setTitle(title);
    button->setTitleFont(systemFont(pointSize));
    button->setTitleColor(QColor(0x39, 0xb5, 0x4a));
    const QColor pale = QColor::fromRgbF(0.7137f, 0.8941f, 0.7216f);
    button->setTitleColor(pale, ControlState::kHighlighted);
    button->setTitleColor(pale, ControlState::kDisabled);
    button->sizeToFit();
    return button;
  };
  return {BarButtonItem::fixedSpace(-8), BarButtonItem::withCustomView(std::move(make), std::move(action))};
}

}  // namespace qkl
