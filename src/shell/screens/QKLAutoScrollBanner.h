#ifndef QKL_SHELL_SCREENS_QKLAUTOSCROLLBANNER_H_
#define QKL_SHELL_SCREENS_QKLAUTOSCROLLBANNER_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "shell/QKLAutoScrollBannerModel.h"
#include "ui/View.h"

class QTimer;

namespace qkl {

class Label;
class QKLAutoScrollBannerCell;
class QKLAutoScrollBannerOverlay;
class ScrollView;

// The auto-scrolling, endlessly wrapping strip of banners at the top of the messages, class
// circle, news and learning screens. With n banners it pages through 3n items (1 for a single
// banner) and keeps itself on the middle copy, so it can always move one page either way: after
// a swipe, and after each animated move of the timer (every 3 s by one page), it jumps without
// animation to the same banner in the middle copy. A tap opens the banner's link and calls
// didTouchedBanner with the item index over the three copies.
// Main thread only.
class QKLAutoScrollBanner : public View {
 public:
  using TouchBlock = std::function<void(int64_t index, const std::optional<std::string>& jumpUrl)>;

  // The strip of banner `type`, its model made with `services` (the shell's bannerServices()).
  QKLAutoScrollBanner(QKLAutoScrollBannerModel::Services services, uint64_t type, QWidget* parent = nullptr);
  ~QKLAutoScrollBanner() override;

  QKLAutoScrollBannerModel& viewModel() { return *viewModel_; }

  // Hides the error label (and starts the spinner when showIndicator); each subscription fetches
  // the model's type and sends the list once, or fails with the error, shown over the strip.
  Signal<QKLBannerList> fetchDataWithType();
  void reloadData();
  void resetScrollTimer();
  void stopScrollTimer();

  int64_t bannerCount() const { return bannerCount_; }
  bool showIndicator() const { return showIndicator_; }
  void setShowIndicator(bool show) { showIndicator_ = show; }
  void setDidTouchedBanner(TouchBlock block) { didTouchedBanner_ = std::move(block); }

  // The item count of the endless strip and the item shown (tests, the tour).
  int64_t numberOfItems() const;
  // The item at rest at the strip's offset (the nearest one while it moves).
  int64_t currentItem() const;
  int64_t currentPage() const { return currentPage_; }
  bool isTimerRunning() const;
  const std::string& errorText() const { return errorText_; }
  // The timer's step: an animated move to the next item; the re-centring follows its end.
  void nextActivity();
  ScrollView* collectionView() const { return collectionView_; }
  // A tap on the item shown.
  void didSelectCurrentItem();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double pageWidth() const;
  // The page, the spinner or the banners changed: the dots and the strip are drawn again.
  void changed();
  void showItem(int64_t item);
  void layoutParts();
  // Gives the cells to the items around the offset.
  void layoutCells();
  // To the middle copy after the user's swipe and after the timer's move, as the two differ.
  void recentreAfterSwipe();
  void recentreAfterAnimation();

  std::unique_ptr<QKLAutoScrollBannerModel> viewModel_;
  ScrollView* collectionView_ = nullptr;
  std::vector<QKLAutoScrollBannerCell*> cells_;
  Label* errorTipsLabel_ = nullptr;
  QKLAutoScrollBannerOverlay* overlay_ = nullptr;
  QTimer* timer_ = nullptr;
  bool showIndicator_ = false;
  bool loading_ = false;
  int64_t bannerCount_ = 0;
  int64_t currentPage_ = 0;
  std::string errorText_;
  TouchBlock didTouchedBanner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_SHELL_SCREENS_QKLAUTOSCROLLBANNER_H_
