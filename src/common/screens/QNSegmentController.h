#ifndef QKL_COMMON_SCREENS_QNSEGMENTCONTROLLER_H_
#define QKL_COMMON_SCREENS_QNSEGMENTCONTROLLER_H_

#include <QColor>
#include <memory>
#include <vector>

#include "ui/ViewController.h"

namespace qkl {

class CollectionViewCell;
class View;

// Pages of child screens under a bar of their titles. The pages given at creation are held
// but not yet children: each becomes a child when it is first shown. A tap on a bar item shows
// its page (a page shown before is told it will appear once more).
// Main thread only.
class QNSegmentController : public ViewController {
 public:
  static constexpr double kBarHeight = 40;

  explicit QNSegmentController(std::vector<std::shared_ptr<ViewController>> pages);

  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }
  int selectedIndex() const { return selected_; }
  View* segmentBar() const { return bar_; }
  CollectionViewCell* barItem(int index) const;

  // A line under the selected item, `height` points high and `width` points wide centred under
  // it (0: the item's width); none until set.
  void setIndicator(const QColor& color, double height, double width);
  // A line along the bar's bottom edge; none until set.
  void setSeparatorColor(const QColor& color);
  View* indicator() const { return indicator_; }
  View* separator() const { return separator_; }

  // A bar item was tapped: ignored out of range.
  void didSelectItem(int index);
  void scrollToViewWithIndex(int index, bool animated);

  void loadView() override;
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 protected:
  // The bar item of page `index`; subclasses may give a QNSegmentBarItem.
  virtual CollectionViewCell* makeBarItem(int index);
  // Page `index` has just been shown in place of another (or first): the bar items may mark it.
  virtual void pageShown(int index) {}
  std::vector<ViewController*> childrenForAppearance() const override;

 private:
  void layoutPages();
  void placeIndicator();

  std::vector<std::shared_ptr<ViewController>> pages_;
  int selected_ = -1;
  View* root_ = nullptr;
  View* bar_ = nullptr;
  View* pageArea_ = nullptr;
  std::vector<CollectionViewCell*> items_;
  View* indicator_ = nullptr;
  View* separator_ = nullptr;
  QColor indicatorColor_;
  QColor separatorColor_;
  double indicatorHeight_ = 0;
  double indicatorWidth_ = 0;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QNSEGMENTCONTROLLER_H_
