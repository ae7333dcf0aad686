/*
 * A container that shows one of several pages under a bar of equally wide items. A tap goes from
 * the item's event filter to didSelectItem() and on to scrollToViewWithIndex(), which swaps the
 * page views, updates selected_ and moves the indicator. A page becomes a child controller when
 * first shown and stays one, hidden, after another takes over. The colour setters store their
 * values, so they work before loadView() as well as after it.
 */
#include "common/screens/QNSegmentController.h"

#include <QEvent>
#include <QtMath>
#include <algorithm>
#include <QObject>

#include "common/screens/ARSegmentBarItem.h"
#include "ui/Label.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Taps on bar items, which are not in a collection view here.
class ItemTap : public QObject {
 public:
  ItemTap(QNSegmentController* owner, int index, QObject* parent) : QObject(parent), owner_(owner), index_(index) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::MouseButtonRelease) return false;
    owner_->didSelectItem(index_);
    return true;
  }

 private:
  QNSegmentController* owner_;
  int index_;
};

}  // namespace

QNSegmentController::QNSegmentController(std::vector<std::shared_ptr<ViewController>> pages)
    : pages_(std::move(pages)) {
  // Taken from any former parent, so a page without a parent here is one not shown yet.
  for (auto& page : pages_) page->removeFromParentViewController();
}

void QNSegmentController::loadView() {
  root_ = new View();
  bar_ = new View(root_);
  pageArea_ = new View(root_);
  separator_ = new View(bar_);
  separator_->hide();
  indicator_ = new View(bar_);
  indicator_->hide();
  setView(root_);
  // Applies colours set before the view existed; an invalid colour means none was set.
  if (indicatorColor_.isValid()) setIndicator(indicatorColor_, indicatorHeight_, indicatorWidth_);
  if (separatorColor_.isValid()) setSeparatorColor(separatorColor_);
}

void QNSegmentController::setIndicator(const QColor& color, double height, double width) {
  indicatorColor_ = color;
  indicatorHeight_ = height;
  indicatorWidth_ = width;
  if (!indicator_) return;
  indicator_->setBackgroundColor(color);
  indicator_->setAccessibleName(QStringLiteral("indicator"));
  placeIndicator();
}

void QNSegmentController::setSeparatorColor(const QColor& color) {
  separatorColor_ = color;
  if (!separator_) return;
  separator_->setBackgroundColor(color);
  separator_->show();
  layoutPages();
}

void QNSegmentController::placeIndicator() {
  if (!indicator_ || !indicatorColor_.isValid() || selected_ < 0 || selected_ >= static_cast<int>(items_.size())) {
    if (indicator_) indicator_->hide();
    return;
  }
  const QRect item = items_[static_cast<size_t>(selected_)]->geometry();
  // A width of 0 means the item's full width; a wider one is cut to it.
  const int width = indicatorWidth_ > 0 ? std::min(item.width(), qRound(indicatorWidth_)) : item.width();
  const int height = std::max(1, qCeil(indicatorHeight_));
  // QRect's bottom() is y + height - 1, hence the + 1: a 30 by 2 indicator for an item at x 100,
  // 100 wide and 40 high, lands at (135, 38).
  indicator_->setGeometry(item.x() + (item.width() - width) / 2, item.bottom() + 1 - height, width, height);
  indicator_->show();
  indicator_->raise();
}

void QNSegmentController::viewDidLoad() {
  root_->setBackgroundColor(Qt::white);
  bar_->setBackgroundColor(Qt::white);
  for (int i = 0; i < static_cast<int>(pages_.size()); ++i) {
    CollectionViewCell* item = makeBarItem(i);
    item->setParent(bar_);
    // The filter is the item's child and so is deleted with it.
    item->installEventFilter(new ItemTap(this, i, item));
    // setParent() hides a widget, so it has to be shown again.
    item->show();
    items_.push_back(item);
  }
  // Comes after the loop because placing the indicator needs the items.
  if (!pages_.empty()) scrollToViewWithIndex(0, false);
}

CollectionViewCell* QNSegmentController::makeBarItem(int index) {
  auto* item = new ARSegmentBarItem();
  item->setBackgroundColor(Qt::white);
  item->titleLabel()->setText(pages_[static_cast<size_t>(index)]->title());
  item->titleLabel()->setTextColor(Qt::black);
  return item;
}

CollectionViewCell* QNSegmentController::barItem(int index) const {
  return index >= 0 && index < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(index)] : nullptr;
}

void QNSegmentController::viewDidLayoutSubviews() { layoutPages(); }

void QNSegmentController::layoutPages() {
  if (!root_) return;
  const int w = root_->width();
  bar_->setGeometry(0, 0, w, static_cast<int>(kBarHeight));
  pageArea_->setGeometry(0, static_cast<int>(kBarHeight), w, std::max(0, root_->height() - static_cast<int>(kBarHeight)));
  const int n = static_cast<int>(items_.size());
  for (int i = 0; i < n; ++i) {
    // Widths are differences of rounded edges, so no pixels are lost: 320 over 3 items gives edges
    // 0, 106, 213, 320 and widths 106, 107, 107.
    items_[static_cast<size_t>(i)]->setGeometry(i * w / n, 0, (i + 1) * w / n - i * w / n, static_cast<int>(kBarHeight));
  }
  if (selected_ >= 0) pages_[static_cast<size_t>(selected_)]->view()->setGeometry(pageArea_->rect());
  if (separator_) {
    separator_->setGeometry(0, static_cast<int>(kBarHeight) - 1, w, 1);
    // The separator goes over the items, and placeIndicator() then raises the indicator over both.
    separator_->raise();
  }
  placeIndicator();
}

void QNSegmentController::didSelectItem(int index) {
  if (index < 0 || index >= static_cast<int>(pages_.size())) return;
  ViewController* page = pages_[static_cast<size_t>(index)].get();
  // A page shown before gets viewWillAppear() on every tap, also when it is already selected and
  // scrollToViewWithIndex() returns at once.
  if (page->parentViewController()) page->viewWillAppear(true);
  scrollToViewWithIndex(index, true);
}

void QNSegmentController::scrollToViewWithIndex(int index, bool animated) {
  if (index < 0 || index >= static_cast<int>(pages_.size()) || index == selected_) return;
  // Transitions are forwarded only while this controller is on screen or about to be; otherwise
  // the page is just swapped in.
  const bool live = isAppearedOrAppearing();
  std::shared_ptr<ViewController> old = selected_ >= 0 ? pages_[static_cast<size_t>(selected_)] : nullptr;
  const std::shared_ptr<ViewController>& next = pages_[static_cast<size_t>(index)];
  if (!next->parentViewController()) addChildViewController(next);
  if (live && old) old->beginAppearanceTransition(false, animated);
  if (live) next->beginAppearanceTransition(true, animated);
  if (old) old->view()->hide();
  next->view()->setParent(pageArea_);
  next->view()->setGeometry(pageArea_->rect());
  next->view()->show();
  selected_ = index;
  placeIndicator();
  if (live && old) old->endAppearanceTransition();
  if (live) next->endAppearanceTransition();
  pageShown(index);
}

std::vector<ViewController*> QNSegmentController::childrenForAppearance() const {
  if (selected_ < 0) return {};
  return {pages_[static_cast<size_t>(selected_)].get()};
}

}  // namespace qkl
