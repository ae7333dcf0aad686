#include "shell/screens/QKLAutoScrollBanner.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include "foundation/ErrorReason.h"
#include "ui/Fonts.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"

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

QKLAutoScrollBanner::QKLAutoScrollBanner(QKLThriftSession* session, uint64_t type, QKLStorageManager* storage,
                                         QWidget* parent)
    : View(parent) {
  imageView_ = new ImageView(this);
  imageView_->setContentMode(ContentMode::kScaleAspectFill);
  shadowMask_ = new ImageView(Image::named("activity_gradient"), this);
  shadowMask_->setContentMode(ContentMode::kScaleToFill);
  tagBackground_ = new ImageView(Image::named("white_rect"), this);
  tagBackground_->setContentMode(ContentMode::kScaleToFill);
  tagLabel_ = new Label(this);
  tagLabel_->setTextColor(Qt::white);
  tagLabel_->setTextFont(systemFont(12));
  titleLabel_ = new Label(this);
  titleLabel_->setTextColor(Qt::white);
  titleLabel_->setTextFont(systemFont(15));
  errorTipsLabel_ = new Label(this);
  errorTipsLabel_->setNumberOfLines(0);
  errorTipsLabel_->setTextFont(systemFont(14));
  errorTipsLabel_->setTextColor(Qt::gray);
  errorTipsLabel_->setTextAlignment(Qt::AlignCenter);
  errorTipsLabel_->hide();
  overlay_ = new QKLAutoScrollBannerOverlay(this);
  timer_ = new QTimer(this);
  timer_->setInterval(kScrollMilliseconds);
  connect(timer_, &QTimer::timeout, this, [this] { nextActivity(); });
  viewModel_ = std::make_unique<QKLAutoScrollBannerModel>(session, type, storage);
  reloadData();
}

QKLAutoScrollBanner::~QKLAutoScrollBanner() { alive_.reset(); }

int64_t QKLAutoScrollBanner::numberOfItems() const {
  const int64_t n = viewModel_->bannerCount();
  if (n == 0) return 0;
  return n == 1 ? 1 : 3 * n;
}

Signal<QKLBannerList> QKLAutoScrollBanner::fetchDataWithType() {
  errorTipsLabel_->hide();
  errorText_.clear();
  loading_ = showIndicator_;
  update();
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
        update();
      });
}

void QKLAutoScrollBanner::reloadData() {
  const int64_t n = viewModel_->bannerCount();
  currentPage_ = 0;
  showItem(n >= 2 ? n : 0);
}

void QKLAutoScrollBanner::showItem(int64_t item) {
  currentItem_ = item;
  const bool any = numberOfItems() > 0;
  imageView_->setVisible(any);
  if (any) {
    const std::string url = viewModel_->bannerImageUrlWithIndex(item);
    if (url != imageView_->imageURL()) imageView_->setImageURL(url);
  }
  const std::string title = any ? viewModel_->getTitleWithIndex(item) : std::string();
  tagLabel_->setText(any ? viewModel_->getTagNameWithIndex(item) : std::string());
  titleLabel_->setText(title);
  // An empty title hides the tag, its frame, the title and the gradient together.
  const bool captioned = !title.empty();
  for (QWidget* part : {static_cast<QWidget*>(tagLabel_), static_cast<QWidget*>(tagBackground_),
                        static_cast<QWidget*>(titleLabel_), static_cast<QWidget*>(shadowMask_)}) {
    part->setVisible(captioned);
  }
  tagBackground_->setVisible(captioned && !tagLabel_->text().isEmpty());
  layoutParts();
  update();
}

void QKLAutoScrollBanner::resetScrollTimer() {
  if (viewModel_->bannerCount() < 2) return;
  timer_->start();
}

void QKLAutoScrollBanner::stopScrollTimer() { timer_->stop(); }

bool QKLAutoScrollBanner::isTimerRunning() const { return timer_->isActive(); }

void QKLAutoScrollBanner::nextActivity() {
  const int64_t n = viewModel_->bannerCount();
  if (n == 0) return;
  const int64_t next = currentItem_ + 1;
  if (next >= numberOfItems()) return;
  // The move lands on `next`; the strip then jumps, without animation, to the same banner in
  // the middle copy.
  const int64_t centred = (next % n) + n;
  currentPage_ = centred % n;
  showItem(centred < numberOfItems() ? centred : next);
}

void QKLAutoScrollBanner::didSelectCurrentItem() {
  const std::optional<std::string> url = viewModel_->didTouchedItemWithIndex(currentItem_);
  if (didTouchedBanner_) didTouchedBanner_(currentItem_, url);
}

void QKLAutoScrollBanner::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && numberOfItems() > 0) didSelectCurrentItem();
}

void QKLAutoScrollBanner::resizeEvent(QResizeEvent* event) {
  View::resizeEvent(event);
  layoutParts();
}

void QKLAutoScrollBanner::layoutParts() {
  const QRect bounds = rect();
  imageView_->setGeometry(bounds);
  shadowMask_->setGeometry(bounds);
  errorTipsLabel_->setGeometry(bounds);
  overlay_->setGeometry(bounds);
  overlay_->raise();
  errorTipsLabel_->raise();
  const QFontMetrics tagMetrics(tagLabel_->font());
  const int tagWidth = tagLabel_->text().isEmpty() ? 0 : tagMetrics.horizontalAdvance(tagLabel_->text());
  const int tagHeight = tagMetrics.height();
  const int tagX = 15;
  const int tagY = bounds.height() - 10 - tagHeight;
  tagLabel_->setGeometry(tagX, tagY, tagWidth, tagHeight);
  tagBackground_->setGeometry(tagX - 4, tagY - 2, tagWidth + 8, tagHeight + 4);
  const int titleX = tagWidth == 0 ? tagX : tagX + tagWidth + 4 + 5;
  const int titleHeight = QFontMetrics(titleLabel_->font()).height();
  titleLabel_->setGeometry(titleX, tagY + (tagHeight - titleHeight) / 2, std::max(0, bounds.width() - 70 - titleX),
                           titleHeight);
}

void QKLAutoScrollBanner::paintEvent(QPaintEvent* event) {
  View::paintEvent(event);
  overlay_->pages = viewModel_->bannerCount();
  overlay_->current = currentPage_;
  overlay_->spinning = loading_;
  overlay_->update();
  if (numberOfItems() == 0 && errorTipsLabel_->isHidden()) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0xee, 0xee, 0xee));
  }
}

}  // namespace qkl
