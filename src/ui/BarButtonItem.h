#ifndef QKL_UI_BARBUTTONITEM_H_
#define QKL_UI_BARBUTTONITEM_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QWidget;

namespace qkl {

// A button of a navigation bar: a title, an image or a view of the screen's own, and the action
// run when it is tapped; or a fixed space between buttons.
// A value shared by pointer between a screen's navigation item and the bar that shows it; change
// it before it is set on the item (the bar reads it when the item changes).
// Main thread only.
struct BarButtonItem {
  std::string title;
  std::string imageName;  // Image::named(); shown instead of the title when it names a drawing
  bool enabled = true;
  std::function<void()> action;
  // Makes the button shown instead of the title and image, each time a bar shows the item (the
  // bar owns what it makes); its clicked() runs `action`. Such a view sits at the platform's
  // layout margin of 16 points from the bar's edge, where the bar's own buttons sit at 8. Default:
  // none.
  std::function<QAbstractButton*(QWidget* parent)> makeCustomView;
  // A gap of this width in points instead of a button; a negative one moves the items after it
  // towards the bar's edge. Default: none.
  std::optional<double> fixedSpaceWidth;

  static std::shared_ptr<BarButtonItem> withCustomView(std::function<QAbstractButton*(QWidget* parent)> make,
                                                       std::function<void()> action) {
    auto item = std::make_shared<BarButtonItem>();
    item->makeCustomView = std::move(make);
    item->action = std::move(action);
    return item;
  }
  static std::shared_ptr<BarButtonItem> fixedSpace(double width) {
    auto item = std::make_shared<BarButtonItem>();
    item->fixedSpaceWidth = width;
    return item;
  }
  static std::shared_ptr<BarButtonItem> withTitle(std::string title, std::function<void()> action) {
    auto item = std::make_shared<BarButtonItem>();
    item->title = std::move(title);
    item->action = std::move(action);
    return item;
  }
  static std::shared_ptr<BarButtonItem> withImage(std::string imageName, std::function<void()> action) {
    auto item = std::make_shared<BarButtonItem>();
    item->imageName = std::move(imageName);
    item->action = std::move(action);
    return item;
  }
};

}  // namespace qkl

#endif  // QKL_UI_BARBUTTONITEM_H_
