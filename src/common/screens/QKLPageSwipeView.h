#ifndef QKL_COMMON_SCREENS_QKLPAGESWIPEVIEW_H_
#define QKL_COMMON_SCREENS_QKLPAGESWIPEVIEW_H_

#include <QFont>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/PageSwipeLayout.h"
#include "ui/View.h"

namespace qkl {

class QKLPageCollectionCell;
class QKLPageSwipeView;
class QKLPageView;
class QKLTitleCollectionViewCell;
class ScrollView;

// What the page swipe view asks of its owner. Every operation is optional: the defaults answer
// as an owner without it.
class QKLPageSwipViewDelegate {
 public:
  virtual ~QKLPageSwipViewDelegate() = default;
  virtual std::optional<int64_t> numberOfPages() { return std::nullopt; }
  // None: a page without title.
  virtual std::optional<std::string> titleAtIndex(QKLPageSwipeView& view, int64_t index) { return std::nullopt; }
  // The page's content view (the one found in a reused cell, or nullptr); ownership passes to
  // the swipe view.
  virtual QKLPageView* viewForIndex(QKLPageSwipeView& view, QKLPageView* reusableView, int64_t index) { return nullptr; }
  // Whether the page may change; none: the owner does not decide.
  virtual std::optional<bool> willChangeFromPage(QKLPageSwipeView& view, QKLPageView* page, int64_t index) {
    return std::nullopt;
  }
  virtual void didChangeToPage(QKLPageSwipeView& view, QKLPageView* page, int64_t index) {}
};

// A title bar over horizontally paged content views, with a green indicator under the selected
// title that follows the page while it is dragged. The owner may refuse a page change.
// Main thread only.
class QKLPageSwipeView : public View {
  Q_OBJECT

 public:
  static constexpr double kTitleBarHeight = 40;

  explicit QKLPageSwipeView(QWidget* parent = nullptr);

  // Not retained.
  void setDelegate(QKLPageSwipViewDelegate* delegate) { delegate_ = delegate; }
  void setTitleFont(std::optional<QFont> font) { titleFont_ = std::move(font); }

  void reloadData();
  // As a tap on title `index`; ignored out of range.
  void gotoPage(int64_t index);
  int64_t numberOfPages() const { return numberOfPages_; }
  int64_t selectedPage() const { return selectedPage_; }
  const std::vector<std::string>& titleArray() const { return titleArray_; }
  const std::vector<double>& titleWidthArray() const { return layout_.widths; }
  View* indicator() const { return indicator_; }
  ScrollView* topCollectionView() const { return topCollectionView_; }
  ScrollView* bottomCollectionView() const { return bottomCollectionView_; }
  QKLTitleCollectionViewCell* titleCell(int64_t index) const;

  double widthForString(const std::optional<std::string>& text, double height) const;
  // The page area stopped at its offset: select the page there.
  void pageChanged(bool forceReload = false);
  void updateIndicatorPosition();
  void endSetPosition();
  QKLPageView* reuseView(int64_t index) const;

 protected:
  void layoutSubviews() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void prepareTitleSize();
  void layoutCells();
  void tapTitle(int64_t index);

  QKLPageSwipViewDelegate* delegate_ = nullptr;
  int64_t numberOfPages_ = 0;
  int64_t selectedPage_ = 0;
  std::optional<QFont> titleFont_;
  std::vector<std::string> titleArray_;
  PageSwipeLayout layout_;
  ScrollView* topCollectionView_;
  ScrollView* bottomCollectionView_;
  View* indicator_ = nullptr;
  std::vector<QKLTitleCollectionViewCell*> titleCells_;
  std::vector<QKLPageCollectionCell*> pageCells_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLPAGESWIPEVIEW_H_
