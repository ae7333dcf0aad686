#ifndef QKL_UI_BARBUTTONITEM_H_
#define QKL_UI_BARBUTTONITEM_H_

#include <functional>
#include <memory>
#include <string>

namespace qkl {

// A button of a navigation bar: a title or an image, and the action run when it is tapped.
// A value shared by pointer between a screen's navigation item and the bar that shows it; change
// it before it is set on the item (the bar reads it when the item changes).
// Main thread only.
struct BarButtonItem {
  std::string title;
  std::string imageName;  // Image::named(); shown instead of the title when it names a drawing
  bool enabled = true;
  std::function<void()> action;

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
