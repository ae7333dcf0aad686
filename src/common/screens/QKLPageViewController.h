#ifndef QKL_COMMON_SCREENS_QKLPAGEVIEWCONTROLLER_H_
#define QKL_COMMON_SCREENS_QKLPAGEVIEWCONTROLLER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "ui/ViewController.h"

namespace qkl {

class ScrollView;

// Pages of child screens side by side, paged horizontally. The paging area is narrower than the
// screen and does not clip, so the neighbouring pages show beside the current one (a card
// carousel). A drag settles on the nearest page.
// Main thread only.
class QKLPageViewController : public ViewController {
 public:
  // Space between the screen's edges and the current page, on each side, where the neighbours
  // show. Default 30 points.
  static constexpr double kDefaultPeekWidth = 30;
  // Room between two pages.
  static constexpr double kPageSpacing = 10;

  // Replaces the pages (they become child screens) and shows page `index` (clamped).
  void setViewControllers(std::vector<std::shared_ptr<ViewController>> pages, int64_t index = 0);
  const std::vector<std::shared_ptr<ViewController>>& viewControllers() const { return pages_; }

  int64_t currentIndex() const { return currentIndex_; }
  // Ignored out of range.
  void setCurrentIndex(int64_t index, bool animated);

  double peekWidth() const { return peekWidth_; }
  void setPeekWidth(double width);
  // The width of one page: the view's width less the two peek widths.
  double pageWidth() const;

  // Told after the user or setCurrentIndex() moved to another page.
  void setDidChangeToIndex(std::function<void(int64_t)> block) { didChangeToIndex_ = std::move(block); }

  ScrollView* scrollView() const { return scrollView_; }
  // Where the paging area settles for a horizontal offset: the nearest page.
  int64_t indexForOffset(double x) const;

  void loadView() override;
  void viewDidLayoutSubviews() override;

 private:
  void layoutPages();
  void settle();

  std::vector<std::shared_ptr<ViewController>> pages_;
  int64_t currentIndex_ = 0;
  double peekWidth_ = kDefaultPeekWidth;
  std::function<void(int64_t)> didChangeToIndex_;
  ScrollView* scrollView_ = nullptr;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLPAGEVIEWCONTROLLER_H_
