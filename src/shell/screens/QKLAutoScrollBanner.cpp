#include "shell/screens/QKLAutoScrollBanner.h"

#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>

#include "foundation/ErrorReason.h"
#include "shell/screens/QKLAutoScrollBannerCell.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"

namespace qkl {
namespace {

const QColor kPageCurrent(0x39, 0xb5, 0x4a);
constexpr int kScrollMilliseconds = 3000;

}  // namespace

// Drawn over the picture: the page dots (hidden for a single page) and the spinner.
class QKLAutoScrollBannerOverlay final : public QWidget {
 public:
  explicit QKLAutoScrollBannerOverlay(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  // Repaints only for a change: the strip's own paint must not ask for another, or the two
  // would paint each other for ever.
  void setState(int64_t pageCount, int64_t currentPage, bool spin) {
    if (pageCount == pages && currentPage == current && spin == spinning) return;
    pages = pageCount;
    current = currentPage;
    spinning = spin;
    update();
  }

  int64_t pages = 0;
  int64_t current = 0;
  bool spinning = false;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (pages >= 2) {
      // Their trailing edge 9 points inside the strip, at its bottom.
      const int dot = 7;
      const int gap = 9;
      const int span = static_cast<int>(pages) * dot + static_cast<int>(pages - 1) * gap;
      int x = width() - 9 - span;
      const int y = height() - 10 - dot;
      painter.setPen(Qt::NoPen);
      for (int64_t page = 0; page < pages; ++page, x += dot + gap) {
        painter.setBrush(page == current ? kPageCurrent : QColor(255, 255, 255, 160));
        painter.drawEllipse(QRect(x, y, dot, dot));
      }
    }
    if (spinning) {
      painter.setPen(QPen(Qt::white, 3));
      painter.drawArc(QRect(width() / 2 - 18, height() / 2 - 18, 36, 36), 0, 270 * 16);
    }
  }
};

QKLAutoScrollBanner::QKLAutoScrollBanner(QKLAutoScrollBannerModel::Services services, uint64_t type, QWidget* parent)
    : View(parent) {
  collectionView_ = new ScrollView(this);
  collectionView_->setBackgroundColor(Qt::transparent);
  collectionView_->setPagingEnabled(true);
  // Three cells cover the page on show and the two a drag can bring in.
  for (int i = 0; i < 3; ++i) {
    auto* cell = new QKLAutoScrollBannerCell(collectionView_->contentView());
    cell->setTapAction([this, cell] {
      if (cell->item() >= 0) {
        showItem(cell->item());
        didSelectCurrentItem();
      }
    });
    cell->hide();
    cells_.push_back(cell);
  }
  connect(collectionView_, &ScrollView::didScroll, this, [this] { layoutCells(); });
  // The re-centring waits for the scroll view to settle: it runs on the next pass of the loop.
  connect(collectionView_, &ScrollView::didEndDecelerating, this,
          [this] { QTimer::singleShot(0, this, [this] { recentreAfterSwipe(); }); });
  connect(collectionView_, &ScrollView::didEndDragging, this, [this](bool decelerate) {
    if (!decelerate) QTimer::singleShot(0, this, [this] { recentreAfterSwipe(); });
  });
  connect(collectionView_, &ScrollView::didEndScrollingAnimation, this,
          [this] { QTimer::singleShot(0, this, [this] { recentreAfterAnimation(); }); });
  errorTipsLabel_ = new Label(this);
  errorTipsLabel_->setNumberOfLines(0);
  errorTipsLabel_->setTextFont(systemFont(14));
  errorTipsLabel_->setTextColor(Qt::gray);
  errorTipsLabel_->setTextAlignment(Qt::AlignCenter);
  errorTipsLabel_->setAttribute(Qt::WA_TransparentForMouseEvents);
  errorTipsLabel_->hide();
  overlay_ = new QKLAutoScrollBannerOverlay(this);
  timer_ = new QTimer(this);
  timer_->setInterval(kScrollMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { nextActivity(); });
  viewModel_ = std::make_unique<QKLAutoScrollBannerModel>(std::move(services), type);
  reloadData();
}

QKLAutoScrollBanner::~QKLAutoScrollBanner() { alive_.reset(); }

int64_t QKLAutoScrollBanner::numberOfItems() const {
  const int64_t n = viewModel_->bannerCount();
  if (n == 0) return 0;
  return n == 1 ? 1 : 3 * n;
}

// The scroll view fills the strip. Its own bounds follow a new size only once it is shown, and a
// list's header sizes and fills the strip while it is still hidden: the strip's size is the page's.
double QKLAutoScrollBanner::pageWidth() const { return static_cast<double>(width()); }

int64_t QKLAutoScrollBanner::currentItem() const {
  const double w = pageWidth();
  if (w <= 0) return 0;
  return std::clamp<int64_t>(std::lround(collectionView_->contentOffset().x() / w), 0,
                             std::max<int64_t>(numberOfItems() - 1, 0));
}

Signal<QKLBannerList> QKLAutoScrollBanner::fetchDataWithType() {
  errorTipsLabel_->hide();
  errorText_.clear();
  loading_ = showIndicator_;
  changed();
  std::weak_ptr<bool> alive = alive_;
  return viewModel_->fetchBannersWithType()
      .doNext([this, alive](const QKLBannerList&) {
        if (alive.expired()) return;
        bannerCount_ = viewModel_->bannerCount();
        loading_ = false;
        reloadData();
        resetScrollTimer();
      })
      .doError([this, alive](const Error& error) {
        if (alive.expired()) return;
        errorText_ = errorMessage(error);
        errorTipsLabel_->setText(errorText_);
        errorTipsLabel_->show();
        errorTipsLabel_->raise();
        loading_ = false;
        changed();
      });
}

void QKLAutoScrollBanner::reloadData() {
  for (QKLAutoScrollBannerCell* cell : cells_) cell->prepareForReuse();
  layoutParts();
  // As after a swipe: the first item of a reloaded list moves to the middle copy.
  showItem(0);
  recentreAfterSwipe();
  currentPage_ = 0;
  changed();
}

void QKLAutoScrollBanner::showItem(int64_t item) {
  collectionView_->setContentOffset(QPointF(static_cast<double>(item) * pageWidth(), 0));
  layoutCells();
}

void QKLAutoScrollBanner::layoutCells() {
  const int64_t count = numberOfItems();
  const double w = pageWidth();
  const QSizeF bounds(size());
  const int64_t first = w > 0 ? static_cast<int64_t>(std::floor(collectionView_->contentOffset().x() / w)) : 0;
  std::vector<int64_t> wanted;
  for (int64_t item = first - 1; item <= first + 1; ++item) {
    if (item >= 0 && item < count) wanted.push_back(item);
  }
  // Cells that already show a wanted item keep it; the others are reused for the rest.
  std::vector<QKLAutoScrollBannerCell*> free;
  for (QKLAutoScrollBannerCell* cell : cells_) {
    if (std::find(wanted.begin(), wanted.end(), cell->item()) == wanted.end()) {
      cell->prepareForReuse();
      cell->hide();
      free.push_back(cell);
    }
  }
  for (int64_t item : wanted) {
    QKLAutoScrollBannerCell* cell = nullptr;
    for (QKLAutoScrollBannerCell* c : cells_) {
      if (c->item() == item) cell = c;
    }
    if (!cell) {
      if (free.empty()) break;
      cell = free.back();
      free.pop_back();
      cell->fill(item, viewModel_->bannerImageUrlWithIndex(item), viewModel_->getTagNameWithIndex(item),
                 viewModel_->getTitleWithIndex(item));
    }
    cell->setGeometry(QRectF(static_cast<double>(item) * w, 0, w, bounds.height()).toAlignedRect());
    cell->show();
  }
}

void QKLAutoScrollBanner::recentreAfterSwipe() {
  const int64_t n = viewModel_->bannerCount();
  const double w = pageWidth();
  if (n < 2 || w <= 0 || collectionView_->isDragging() || collectionView_->isDecelerating()) return;
  // The last visible item: at rest there is one.
  const double x = collectionView_->contentOffset().x();
  const int64_t r = std::max<int64_t>(0, static_cast<int64_t>(std::ceil((x + w) / w)) - 1);
  const int64_t t = (r % n) + n;
  showItem(t);
  currentPage_ = r % n;
  changed();
}

void QKLAutoScrollBanner::recentreAfterAnimation() {
  const int64_t n = viewModel_->bannerCount();
  const double w = pageWidth();
  if (n == 0 || w <= 0 || collectionView_->isDragging() || collectionView_->isDecelerating()) return;
  const int64_t r = static_cast<int64_t>(std::floor(collectionView_->contentOffset().x() / w));
  const int64_t t = (r % n) + n;
  if (t < numberOfItems()) showItem(t);
  currentPage_ = t % n;
  changed();
}

void QKLAutoScrollBanner::resetScrollTimer() {
  if (viewModel_->bannerCount() < 2) return;
  timer_->start();
}

void QKLAutoScrollBanner::stopScrollTimer() { timer_->stop(); }

bool QKLAutoScrollBanner::isTimerRunning() const { return timer_->isActive(); }

void QKLAutoScrollBanner::nextActivity() {
  const double w = pageWidth();
  if (numberOfItems() == 0 || w <= 0) return;
  const int64_t next = static_cast<int64_t>(std::floor(collectionView_->contentOffset().x() / w)) + 1;
  if (next >= numberOfItems()) return;
  collectionView_->animateContentOffset(QPointF(static_cast<double>(next) * w, 0));
}

void QKLAutoScrollBanner::didSelectCurrentItem() {
  const int64_t item = currentItem();
  // Opening the link may take the screen away with this strip: what is told of the tap is kept
  // aside first, and nothing of the strip is touched after the link opened.
  TouchBlock touched = didTouchedBanner_;
  const std::optional<std::string> url = viewModel_->didTouchedItemWithIndex(item);
  if (touched) touched(item, url);
}

void QKLAutoScrollBanner::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  // The item shown at the old width stays in front; a strip that had no width yet (its banners
  // came while it had none) starts on the middle copy.
  const double oldWidth = event->oldSize().width();
  const bool measured = oldWidth > 0;
  const int64_t item =
      measured ? std::clamp<int64_t>(std::lround(collectionView_->contentOffset().x() / oldWidth), 0,
                                     std::max<int64_t>(numberOfItems() - 1, 0))
               : 0;
  layoutParts();
  showItem(item);
  if (!measured) recentreAfterSwipe();
}

void QKLAutoScrollBanner::layoutParts() {
  const QRect bounds = rect();
  collectionView_->setGeometry(bounds);
  errorTipsLabel_->setGeometry(bounds);
  overlay_->setGeometry(bounds);
  const QSizeF page(size());
  collectionView_->setContentSize(QSizeF(static_cast<double>(numberOfItems()) * page.width(), page.height()));
  overlay_->raise();
  errorTipsLabel_->raise();
}

void QKLAutoScrollBanner::changed() {
  overlay_->setState(viewModel_->bannerCount(), currentPage_, loading_);
  update();
}

void QKLAutoScrollBanner::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  if (numberOfItems() == 0 && errorTipsLabel_->isHidden()) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xee, 0xee, 0xee));
  }
}

}  // namespace qkl
