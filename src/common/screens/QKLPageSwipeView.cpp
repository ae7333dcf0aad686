/*
 * Pairs a strip of titles with a horizontally paged area, with one title cell and one page cell
 * for each page. reloadData() asks the delegate for the count, titles and page views, then places
 * the cells. A tap, gotoPage() or a finished drag sets the offset of the page area; pageChanged()
 * derives the selected page from that offset, updates the titles and tells the delegate. The
 * indicator follows the offset while it moves and is put under the selected title by
 * endSetPosition().
 */
#include "common/screens/QKLPageSwipeView.h"

#include <QFontMetricsF>
#include <cmath>

#include "common/screens/QKLPageCollectionCell.h"
#include "common/screens/QKLPageView.h"
#include "common/screens/QKLTitleCollectionViewCell.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace qkl {

QKLPageSwipeView::QKLPageSwipeView(QWidget* parent)
    : View(parent), topCollectionView_(new ScrollView(this)), bottomCollectionView_(new ScrollView(this)) {
  topCollectionView_->setBackgroundColor(Qt::white);
  bottomCollectionView_->setBackgroundColor(Qt::white);
  // A child of the strip's content view, so it scrolls along with the titles.
  indicator_ = new View(topCollectionView_->contentView());
  indicator_->setBackgroundColor(QColor("#39b54a"));
  indicator_->setGeometry(0, static_cast<int>(kTitleBarHeight) - 2, 20, 2);
  // The page area learns its size only once it is shown: lay the pages out again then.
  bottomCollectionView_->installEventFilter(this);
  connect(bottomCollectionView_, &ScrollView::didScroll, this, [this] { updateIndicatorPosition(); });
  bottomCollectionView_->setPagingEnabled(true);
  // The page area comes to rest on a page by itself; the page there is then taken.
  auto settled = [this] {
    const double w = bottomCollectionView_->boundsSize().width();
    // The width is a divisor below, so an area without one is left alone.
    if (w <= 0) return;
    const double x = bottomCollectionView_->contentOffset().x();
    // Called while selectedPage_ still names the page being left; pageChanged() overwrites it.
    if (delegate_) delegate_->willChangeFromPage(*this, reuseView(selectedPage_), selectedPage_);
    // Snaps to the nearest page: at width 320, an offset of 500 is 1.56 pages, which rounds to 2
    // and gives 640.
    bottomCollectionView_->setContentOffset(QPointF(std::round(x / w) * w, 0));
    pageChanged();
    endSetPosition();
  };
  connect(bottomCollectionView_, &ScrollView::didEndDragging, this, [settled](bool decelerate) {
    // A drag that glides on is left to didEndDecelerating, so it is not settled while still
    // moving.
    if (!decelerate) settled();
  });
  connect(bottomCollectionView_, &ScrollView::didEndDecelerating, this, settled);
}

double QKLPageSwipeView::widthForString(const std::optional<std::string>& text, double height) const {
  if (!text) return 0;
  const double size = titleFont_ ? titleFont_->pointSizeF() : 17;
  return QFontMetricsF(systemFont(size)).boundingRect(QString::fromStdString(*text)).width();
}

void QKLPageSwipeView::prepareTitleSize() {
  titleArray_.clear();
  std::vector<std::optional<double>> measured;
  for (int64_t i = 0; i < numberOfPages_; ++i) {
    std::optional<std::string> title = delegate_ ? delegate_->titleAtIndex(*this, i) : std::nullopt;
    titleArray_.push_back(title.value_or(""));
    // A missing title is stored as empty text but passed on without a width, so the layout can
    // tell it from a title that measures 0.
    measured.push_back(title ? std::optional<double>(widthForString(title, 40)) : std::nullopt);
  }
  layout_ = PageSwipeLayout::make(measured, width());
  if (auto resting = layout_.resting(static_cast<int>(selectedPage_))) {
    indicator_->resize(static_cast<int>(std::lround(resting->width)), indicator_->height());
  }
}

void QKLPageSwipeView::reloadData() {
  numberOfPages_ = delegate_ ? delegate_->numberOfPages().value_or(0) : 0;
  prepareTitleSize();
  // Surplus cells go from the end and in pairs, so both vectors keep the same length and the cells
  // that stay keep their index. Deleting a page cell also deletes the page view it owns.
  while (static_cast<int64_t>(titleCells_.size()) > numberOfPages_) {
    delete titleCells_.back();
    titleCells_.pop_back();
    delete pageCells_.back();
    pageCells_.pop_back();
  }
  while (static_cast<int64_t>(titleCells_.size()) < numberOfPages_) {
    auto* title = new QKLTitleCollectionViewCell(topCollectionView_->contentView());
    const int64_t index = static_cast<int64_t>(titleCells_.size());
    // The filter and the pageIndex property together let eventFilter() turn a mouse release on
    // this cell into tapTitle(). The index is set once, which holds because cells are added and
    // removed only at the end.
    title->installEventFilter(this);
    title->setProperty("pageIndex", static_cast<qlonglong>(index));
    titleCells_.push_back(title);
    pageCells_.push_back(new QKLPageCollectionCell(bottomCollectionView_->contentView()));
  }
  for (int64_t i = 0; i < numberOfPages_; ++i) {
    QKLTitleCollectionViewCell* title = titleCells_[static_cast<size_t>(i)];
    title->titleLabel()->setText(titleArray_[static_cast<size_t>(i)]);
    if (titleFont_) title->titleLabel()->setTextFont(*titleFont_);
    title->setSelected(i == selectedPage_);
    title->show();
    QKLPageCollectionCell* page = pageCells_[static_cast<size_t>(i)];
    if (delegate_) page->setContentView(delegate_->viewForIndex(*this, page->pageView(), i));
    page->show();
  }
  // Title cells created after the indicator are stacked above it and would cover it.
  indicator_->raise();
  layoutCells();
  endSetPosition();
}

void QKLPageSwipeView::layoutSubviews() {
  topCollectionView_->setGeometry(0, 0, width(), static_cast<int>(kTitleBarHeight));
  bottomCollectionView_->setGeometry(0, static_cast<int>(kTitleBarHeight), width(),
                                     std::max(0, height() - static_cast<int>(kTitleBarHeight)));
  if (numberOfPages_ > 0) {
    // The layout depends on the view's width, so it is made anew before the cells are placed. This
    // asks the delegate for the titles again on each layout pass.
    prepareTitleSize();
    layoutCells();
    endSetPosition();
  }
}

// Needs layout_ to be up to date. Callers follow it with endSetPosition(), since the title
// positions under the indicator may have moved.
void QKLPageSwipeView::layoutCells() {
  double x = 0;
  for (size_t i = 0; i < titleCells_.size(); ++i) {
    const double w = i < layout_.widths.size() ? layout_.widths[i] : 20;
    // Titles are placed end to end: widths of 60, 80 and 70 start at 0, 60 and 140 and give a
    // content width of 210.
    titleCells_[i]->setGeometry(QRectF(x, 0, w, kTitleBarHeight).toAlignedRect());
    x += w;
  }
  topCollectionView_->setContentSize(QSizeF(x, kTitleBarHeight));
  const QSizeF page = bottomCollectionView_->boundsSize();
  for (size_t i = 0; i < pageCells_.size(); ++i) {
    pageCells_[i]->setGeometry(QRectF(static_cast<double>(i) * page.width(), 0, page.width(), page.height()).toAlignedRect());
  }
  bottomCollectionView_->setContentSize(QSizeF(static_cast<double>(pageCells_.size()) * page.width(), page.height()));
  // The offset is worked out again from the selected page, because it scales with the page width:
  // page 2 moves from 640 to 800 when the width grows from 320 to 400.
  bottomCollectionView_->setContentOffset(QPointF(static_cast<double>(selectedPage_) * page.width(), 0));
}

QKLTitleCollectionViewCell* QKLPageSwipeView::titleCell(int64_t index) const {
  return index >= 0 && index < static_cast<int64_t>(titleCells_.size()) ? titleCells_[static_cast<size_t>(index)] : nullptr;
}

QKLPageView* QKLPageSwipeView::reuseView(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(pageCells_.size())) return nullptr;
  return pageCells_[static_cast<size_t>(index)]->pageView();
}

void QKLPageSwipeView::gotoPage(int64_t index) {
  if (index < 0 || index >= numberOfPages_) return;
  tapTitle(index);
}

void QKLPageSwipeView::tapTitle(int64_t index) {
  if (delegate_ && index != selectedPage_) {
    const std::optional<bool> may = delegate_->willChangeFromPage(*this, reuseView(selectedPage_), selectedPage_);
    // Only an explicit false stops the change; an empty optional does not equal false, so an owner
    // without an answer lets it pass.
    if (may == false) return;
  }
  const double w = bottomCollectionView_->boundsSize().width();
  // Set before pageChanged(), which reads the new page back from this offset; selectedPage_ is not
  // written here.
  bottomCollectionView_->setContentOffset(QPointF(static_cast<double>(index) * w, 0));
  pageChanged();
  endSetPosition();
}

void QKLPageSwipeView::updateIndicatorPosition() {
  // selectedPage_ still names the page last settled on, and the offset tells how far the area has
  // moved from it. Without a result the indicator stays where it is.
  const auto moved = layout_.dragging(static_cast<int>(selectedPage_), bottomCollectionView_->contentOffset().x(),
                                      bottomCollectionView_->boundsSize().width());
  if (!moved) return;
  indicator_->setGeometry(QRectF(moved->x, kTitleBarHeight - 2, moved->width, 2).toAlignedRect());
}

void QKLPageSwipeView::endSetPosition() {
  const auto resting = layout_.resting(static_cast<int>(selectedPage_));
  if (!resting) return;
  indicator_->setGeometry(QRectF(resting->x, kTitleBarHeight - 2, resting->width, 2).toAlignedRect());
}

void QKLPageSwipeView::pageChanged(bool forceReload) {
  const int64_t n =
      PageSwipeLayout::pageAt(bottomCollectionView_->contentOffset().x(), bottomCollectionView_->boundsSize().width());
  // With forceReload an unchanged page runs through the rest too, so its title is selected and the
  // delegate told again.
  if (n == selectedPage_ && !forceReload) return;
  // Done before selectedPage_ is overwritten, as the old title can be found only through it.
  if (QKLTitleCollectionViewCell* old = titleCell(selectedPage_)) old->setSelected(false);
  selectedPage_ = n;
  if (QKLTitleCollectionViewCell* now = titleCell(n)) {
    now->setSelected(true);
    topCollectionView_->scrollRectToVisible(QRectF(now->geometry()), true);
  }
  QKLPageView* page = reuseView(n);
  // Told last, so a delegate that asks for selectedPage() already gets the new page.
  if (delegate_ && page) delegate_->didChangeToPage(*this, page, n);
}

bool QKLPageSwipeView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == bottomCollectionView_ && event->type() == QEvent::Resize) {
    const bool result = View::eventFilter(watched, event);
    // A filter runs before the watched object handles the event, so the layout is queued until the
    // area has finished its own resize and boundsSize() can be read.
    QMetaObject::invokeMethod(this, [this] { layoutCells(); endSetPosition(); }, Qt::QueuedConnection);
    return result;
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    const QVariant index = watched->property("pageIndex");
    // The page area is watched too but is given no pageIndex, so its releases pass through; a
    // release on a title is consumed here.
    if (index.isValid()) {
      tapTitle(index.toLongLong());
      return true;
    }
  }
  return View::eventFilter(watched, event);
}

}  // namespace qkl
