#ifndef QKL_UI_NAVIGATIONITEM_H_
#define QKL_UI_NAVIGATIONITEM_H_

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ui/BarButtonItem.h"

namespace qkl {

// What a screen shows in the navigation bar while it is on top of a navigation stack: a title
// (or a title view), bar buttons on the left and right, and the back button that the screen
// above it shows. Every setter announces changed(), and the bar redraws.
// Main thread only.
class NavigationItem : public QObject {
  Q_OBJECT

 public:
  NavigationItem() = default;
  ~NavigationItem() override;

  const std::string& title() const { return title_; }
  void setTitle(std::string title);

  // A view shown in place of the title, kept by the item: a replaced view and the item's last
  // one are deleted (the bar only shows it while the item is on top). Default: none.
  QWidget* titleView() const { return titleView_; }
  void setTitleView(QWidget* view);

  const std::vector<std::shared_ptr<BarButtonItem>>& leftBarButtonItems() const { return left_; }
  void setLeftBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  void setLeftBarButtonItem(std::shared_ptr<BarButtonItem> item);
  const std::vector<std::shared_ptr<BarButtonItem>>& rightBarButtonItems() const { return right_; }
  void setRightBarButtonItems(std::vector<std::shared_ptr<BarButtonItem>> items);
  void setRightBarButtonItem(std::shared_ptr<BarButtonItem> item);

  // The back button shown by the screen pushed above this one: its title replaces this screen's
  // title there (an empty title shows the arrow alone). Its action is ignored: back pops.
  // Default: none (the back button reads "返回").
  std::shared_ptr<BarButtonItem> backBarButtonItem() const { return back_; }
  void setBackBarButtonItem(std::shared_ptr<BarButtonItem> item);

  // Default: false. With left items, the back button stays unless this is false.
  bool hidesBackButton() const { return hidesBackButton_; }
  void setHidesBackButton(bool hides);
  bool leftItemsSupplementBackButton() const { return supplementBack_; }
  void setLeftItemsSupplementBackButton(bool supplement);

 Q_SIGNALS:
  void changed();

 private:
  std::string title_;
  QPointer<QWidget> titleView_;
  std::vector<std::shared_ptr<BarButtonItem>> left_;
  std::vector<std::shared_ptr<BarButtonItem>> right_;
  std::shared_ptr<BarButtonItem> back_;
  bool hidesBackButton_ = false;
  bool supplementBack_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_NAVIGATIONITEM_H_
