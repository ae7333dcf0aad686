/*
 * Pages through photos that the caller supplies by callbacks, and lets the user delete the
 * selected one. reloadData() asks for the count and the images again and makes the page views
 * match; layout, appearance and deletion all run it and then put the scroll offset back from
 * selectedIndex_. In the other direction, scrolling feeds scrolled(), which derives selectedIndex_
 * and the title from the offset.
 */
#include "common/screens/PhotoCollectionPreviewController.h"

#include <QTimer>
#include <cmath>

#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/NavigationController.h"
#include "ui/ScrollView.h"

namespace qkl {

std::shared_ptr<PhotoCollectionPreviewController> PhotoCollectionPreviewController::instantiate() {
  return std::make_shared<PhotoCollectionPreviewController>();
}

void PhotoCollectionPreviewController::loadView() {
  scrollView_ = new ScrollView();
  scrollView_->setBackgroundColor(Qt::black);
  QObject::connect(scrollView_, &ScrollView::didScroll, scrollView_, [this] { scrolled(scrollView_->contentOffset().x()); });
  scrollView_->setPagingEnabled(true);
  QObject::connect(scrollView_, &ScrollView::didEndDragging, scrollView_, [this](bool decelerate) {
    const double w = scrollView_->boundsSize().width();
    if (decelerate) return;  // it comes to rest on a page by itself
    // A drag released without momentum can stop between pages, so it is moved to the nearest: at
    // width 400, offset 610 goes to 800.
    if (w > 0) scrollView_->setContentOffset(QPointF(std::round(scrollView_->contentOffset().x() / w) * w, 0), true);
  });
  setView(scrollView_);
}

void PhotoCollectionPreviewController::viewDidLoad() {
  isFirstShow_ = true;
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("删除", [this] { deleteCurrent(); }));
}

void PhotoCollectionPreviewController::viewWillAppear(bool) {
  reloadData();
  // The first jump waits until the caller's count covers the index; until then isFirstShow_ stays
  // true for a later appearance.
  if (selectedIndex_ < count() && isFirstShow_) {
    isFirstShow_ = false;
    std::weak_ptr<ViewController> weak = weak_from_this();
    // On the next turn, when the pager has its size.
    QTimer::singleShot(0, scrollView_, [this, weak] {
      if (weak.expired()) return;
      reloadData();
      scrollView_->setContentOffset(QPointF(static_cast<double>(selectedIndex_) * scrollView_->boundsSize().width(), 0));
      updateTitle();
    });
  }
}

void PhotoCollectionPreviewController::viewDidLayoutSubviews() {
  // Taken before the reload, because any didScroll during it would run scrolled() and overwrite
  // selectedIndex_.
  const double offsetPage = static_cast<double>(selectedIndex_);
  reloadData();
  scrollView_->setContentOffset(QPointF(offsetPage * scrollView_->boundsSize().width(), 0));
}

void PhotoCollectionPreviewController::reloadData() {
  const int64_t n = count();
  updateTitle();
  const QSizeF page = scrollView_->boundsSize();
  // Page views are reused; only the surplus or shortfall is deleted or created, and each one left
  // gets a fresh frame and image below.
  while (static_cast<int64_t>(pages_.size()) > n) {
    delete pages_.back();
    pages_.pop_back();
  }
  while (static_cast<int64_t>(pages_.size()) < n) {
    auto* image = new ImageView(scrollView_->contentView());
    image->setContentMode(ContentMode::kScaleAspectFit);
    image->show();
    pages_.push_back(image);
  }
  for (int64_t i = 0; i < n; ++i) {
    ImageView* image = pages_[static_cast<size_t>(i)];
    image->setGeometry(QRectF(static_cast<double>(i) * page.width(), 0, page.width(), page.height()).toAlignedRect());
    image->setImage(imageForIndex_ ? imageForIndex_(i) : Image());
  }
  scrollView_->setContentSize(QSizeF(static_cast<double>(n) * page.width(), page.height()));
}

void PhotoCollectionPreviewController::updateTitle() {
  setTitle(std::to_string(selectedIndex_ + 1) + "/" + std::to_string(count()));
}

void PhotoCollectionPreviewController::scrolled(double offset) {
  const double bounds = scrollView_ ? scrollView_->boundsSize().width() : 0;
  const int64_t w = static_cast<int64_t>(bounds);
  // Before layout the width can be 0, which would make the division and remainder below invalid.
  if (w <= 0) return;
  const int64_t x = static_cast<int64_t>(offset);
  // At width 375, offset 375 gives exactly page 1, while 400 gives 1 with remainder 25 and so page
  // 2.
  int64_t index = static_cast<int64_t>(static_cast<double>(x) / bounds);
  // Past a page boundary the next page counts, however little of it shows.
  if (x % w > 0) ++index;
  if (index >= 0 && index < count()) {
    selectedIndex_ = index;
    updateTitle();
  }
}

void PhotoCollectionPreviewController::deleteCurrent() {
  if (!removeImageAtIndex_) return;
  // The photo the user is looking at goes, whichever pages are half in view.
  const int64_t n = count();
  if (selectedIndex_ >= 0 && selectedIndex_ < n) {
    removeImageAtIndex_(selectedIndex_);
    // Deleting the last of three photos leaves index 2 with count 2, so it steps back to 1. With
    // none left it rests at 0.
    if (selectedIndex_ >= count()) selectedIndex_ = std::max<int64_t>(count() - 1, 0);
    reloadData();
    scrollView_->setContentOffset(QPointF(static_cast<double>(selectedIndex_) * scrollView_->boundsSize().width(), 0));
    updateTitle();
  }
  // Also reached when the list was empty to begin with, so the command then just leaves the
  // screen.
  if (count() == 0) {
    if (NavigationController* nav = navigationController()) nav->popViewController(true);
  }
}

}  // namespace qkl
