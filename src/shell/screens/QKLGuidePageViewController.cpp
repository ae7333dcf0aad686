/*
 * Shows guide pages in a horizontally paged scroll view that holds at most three of them: the
 * current page and its neighbours. Loading the view, turnForward() and turnBack() all go through
 * showPage(), which replaces the whole set; a finished drag reaches it through settle(). The
 * manager decides the page order, and hasPrevious_ and hasNext_ keep its answer for the current
 * page, which fixes the slots even while the neighbours are still unmade. placePages() only moves
 * the views, while layoutPages() also resets the scroll offset.
 */
#include "shell/screens/QKLGuidePageViewController.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <functional>
#include <utility>

#include "shell/QKLGuideManager.h"
#include "shell/screens/QKLGuidePageContentController.h"
#include "ui/ScrollView.h"
#include "ui/View.h"

namespace qkl {
namespace {

// Runs `painted` on the turn of the event loop after the widget it watches first paints.
class FirstPaintWatch : public QObject {
 public:
  // The owner is the Qt parent, so the watch and its pending call go away with the owner even if
  // the watched widget never paints.
  FirstPaintWatch(QObject* owner, std::function<void()> painted) : QObject(owner), painted_(std::move(painted)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && painted_) {
      watched->removeEventFilter(this);
      // The filter sees the paint before the widget handles it, so the zero timer moves the
      // callback past the paint. Emptying painted_ keeps a further paint from scheduling it again.
      QTimer::singleShot(0, this, std::exchange(painted_, nullptr));
    }
    // False lets the paint go on to the widget; true would swallow the very frame being waited
    // for.
    return false;
  }

 private:
  std::function<void()> painted_;
};

}  // namespace

QKLGuidePageViewController::QKLGuidePageViewController(QKLGuideManager& manager, std::function<void()> onEnter)
    : manager_(manager), onEnter_(std::move(onEnter)) {}

QKLGuidePageViewController::~QKLGuidePageViewController() = default;

void QKLGuidePageViewController::loadView() {
  scrollView_ = new ScrollView;
  scrollView_->setBackgroundColor(Qt::white);
  scrollView_->setPagingEnabled(true);
  // The turn replaces the page views, and the scroller reports its rest from inside the event that
  // ended the drag, while that event is still being delivered to them: turn on the next pass of
  // the event loop.
  auto settleLater = [this] { QTimer::singleShot(0, scrollView_, [this] { settle(); }); };
  QObject::connect(scrollView_, &ScrollView::didEndDecelerating, scrollView_, settleLater);
  // A drag released with momentum is still moving here and is settled by didEndDecelerating
  // instead.
  QObject::connect(scrollView_, &ScrollView::didEndDragging, scrollView_, [settleLater](bool decelerate) {
    if (!decelerate) settleLater();
  });
  // A drag that comes before the neighbours are made brings them in as it starts.
  QObject::connect(scrollView_, &ScrollView::willBeginDragging, scrollView_, [this] { makeNeighbours(); });
  setView(scrollView_);
}

void QKLGuidePageViewController::viewDidLoad() { showPage(0); }

void QKLGuidePageViewController::viewDidLayoutSubviews() { layoutPages(); }

bool QKLGuidePageViewController::turnForward() {
  if (!current_ || !hasNext_) return false;
  // The lookup is keyed by the index alone, with the other page fields left empty.
  const auto after = manager_.pageAfter({current_->pageIndex(), {}, false});
  if (!after) return false;
  showPage(after->pageIndex);
  return true;
}

bool QKLGuidePageViewController::turnBack() {
  if (!current_ || !hasPrevious_) return false;
  const auto before = manager_.pageBefore({current_->pageIndex(), {}, false});
  if (!before) return false;
  showPage(before->pageIndex);
  return true;
}

std::shared_ptr<QKLGuidePageContentController> QKLGuidePageViewController::makePage(int index) {
  auto page = manager_.viewControllerAtIndex(index);
  if (!page) return nullptr;
  // The button's callback can outlive the container, so it checks this weak pointer before it
  // touches `this`. The container must be owned by a shared_ptr: otherwise the pointer is expired
  // from the start and the button does nothing.
  std::weak_ptr<ViewController> weak = weak_from_this();
  auto controller = std::make_shared<QKLGuidePageContentController>(
      page->pageIndex, page->imageName, page->showButton, [weak, this] {
        if (weak.expired()) return;
        // The guide is marked done before onEnter_ runs, so whatever that callback puts up already
        // sees the new state.
        manager_.hasShown();
        if (onEnter_) onEnter_();
      });
  addChildViewController(controller);
  // QWidget::setParent() hides the widget, which is why showPage() and makeNeighbours() show the
  // views themselves.
  controller->view()->setParent(scrollView_->contentView());
  return controller;
}

void QKLGuidePageViewController::showPage(int index) {
  // The new page is made before the old ones are dropped, so a failed lookup leaves the current
  // page on display.
  auto page = makePage(index);
  if (!page) return;
  const bool appeared = isAppearedOrAppearing();
  if (current_ && appeared) current_->beginAppearanceTransition(false, false);
  if (current_) current_->view()->hide();
  if (current_ && appeared) current_->endAppearanceTransition();
  for (auto* old : {&previous_, &current_, &next_}) {
    if (*old) (*old)->removeFromParentViewController();
    old->reset();
  }
  current_ = std::move(page);
  // Pages are made anew for every turn: the neighbours are the data source's pages before and after.
  const QKLGuideManager::Page shown{current_->pageIndex(), {}, false};
  hasPrevious_ = manager_.pageBefore(shown).has_value();
  hasNext_ = manager_.pageAfter(shown).has_value();
  // Must be set before the branch below, because makeNeighbours() returns at once when nothing is
  // owed.
  neighboursOwed_ = true;
  if (painted_) {
    makeNeighbours();
  } else {
    // The first frame shows the current page alone; its neighbours follow once it has painted.
    auto* watch = new FirstPaintWatch(scrollView_, [this] {
      painted_ = true;
      makeNeighbours();
    });
    // A turn before the first paint puts another watch on the new page. If both fire, the second
    // finds nothing owed.
    current_->view()->installEventFilter(watch);
  }
  // Needed even when makeNeighbours() has just placed the pages: after a forward drag at width 320
  // the offset may be 640, while the new current page sits at 320.
  layoutPages();
  if (appeared) current_->beginAppearanceTransition(true, false);
  current_->view()->show();
  if (appeared) current_->endAppearanceTransition();
}

void QKLGuidePageViewController::makeNeighbours() {
  if (!neighboursOwed_ || !current_) return;
  neighboursOwed_ = false;
  const QKLGuideManager::Page shown{current_->pageIndex(), {}, false};
  if (hasPrevious_) {
    if (auto before = manager_.pageBefore(shown)) previous_ = makePage(before->pageIndex);
  }
  if (hasNext_) {
    if (auto after = manager_.pageAfter(shown)) next_ = makePage(after->pageIndex);
  }
  // Only the geometry is set here, because this also runs as a drag begins and resetting the
  // offset would pull against the finger.
  placePages();
  for (auto* neighbour : {&previous_, &next_}) {
    if (*neighbour) (*neighbour)->view()->show();
  }
}

void QKLGuidePageViewController::layoutPages() {
  if (!scrollView_ || !current_) return;
  placePages();
  const QSize bounds = scrollView_->boundsSize().toSize();
  // Counts the neighbours that exist, made or not, so the content size stays the same when they
  // arrive. At width 320 a middle page gives 3 slots, 960 wide with offset 320; a first page with
  // a successor gives 2 slots, 640 wide with offset 0.
  const int slots = (hasPrevious_ ? 1 : 0) + 1 + (hasNext_ ? 1 : 0);
  scrollView_->setContentSize(QSizeF(slots * bounds.width(), bounds.height()));
  scrollView_->setContentOffset(QPointF(hasPrevious_ ? bounds.width() : 0, 0));
}

void QKLGuidePageViewController::placePages() {
  if (!scrollView_ || !current_) return;
  const QSize bounds = scrollView_->boundsSize().toSize();
  const int currentSlot = hasPrevious_ ? 1 : 0;
  const std::pair<const std::shared_ptr<QKLGuidePageContentController>*, int> places[] = {
      {&previous_, currentSlot - 1}, {&current_, currentSlot}, {&next_, currentSlot + 1}};
  // Slot -1 comes up only when there is no previous page, and then previous_ is null and is
  // skipped.
  for (const auto& [page, slot] : places) {
    if (*page) (*page)->view()->setGeometry(slot * bounds.width(), 0, bounds.width(), bounds.height());
  }
}

void QKLGuidePageViewController::settle() {
  // This runs one event loop pass after the rest was reported, so a new drag may have begun; that
  // drag will settle by itself.
  if (!scrollView_ || !current_ || scrollView_->isDragging() || scrollView_->isDecelerating()) return;
  const double width = scrollView_->boundsSize().width();
  if (width <= 0) return;
  // Rounding absorbs small offset errors: at width 320 with a previous page, offset 639.5 gives
  // slot 2 and turns forward, while 320 gives slot 1 and changes nothing.
  const auto slot = static_cast<int>(std::lround(scrollView_->contentOffset().x() / width));
  const int currentSlot = hasPrevious_ ? 1 : 0;
  if (slot < currentSlot) {
    turnBack();
  } else if (slot > currentSlot) {
    turnForward();
  }
}

}  // namespace qkl
