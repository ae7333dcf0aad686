/*
 * Shows a list of photos as side-by-side pages in a paging scroll view and keeps one current index
 * in step with it. A finished drag, an arrow key and a direct call all go through
 * setCurrentPhotoIndex(), which loads the page and its neighbours, moves the scroll view and
 * rewrites the counter. Each page loads at most once, from disk or by URL, and falls back to the
 * picture of its source view. Before loadView() has built the views, only the index is stored.
 */
#include "common/screens/PhotoBrowser.h"

#include <QMouseEvent>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/screens/PickedPhoto.h"
#include "common/screens/ViewportWatcher.h"
#include "foundation/Log.h"
#include "ui/Fonts.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// A local file: a "file://" URL or an absolute path.
std::optional<std::string> localPath(const std::string& url) {
  constexpr std::string_view kFileScheme = "file://";
  if (url.starts_with(kFileScheme)) return url.substr(kFileScheme.size());
  if (url.starts_with("/")) return url;
  return std::nullopt;
}

}  // namespace

// One photo page: the picture fitted on black, or the failure text. A tap (a press and release
// that did not become a drag) closes the browser.
class PhotoBrowser::Page : public View {
 public:
  Page(PhotoBrowser& browser, QWidget* parent) : View(parent), browser_(browser) {
    image_ = new ImageView(this);
    image_->setContentMode(ContentMode::kScaleAspectFit);
    failed_ = new Label(this);
    failed_->setText(std::string(kLoadFailedText));
    failed_->setTextColor(QColor(0x99, 0x99, 0x99));
    failed_->setTextFont(systemFont(15));
    failed_->setTextAlignment(Qt::AlignCenter);
    failed_->hide();
  }

  void load(const PhotoBrowserPhoto& photo) {
    if (loaded_) return;
    // Set before the attempt, so a photo that failed is not tried again when the user pages back
    // to it.
    loaded_ = true;
    const Image placeholder = photo.sourceView ? photo.sourceView->image() : Image();
    if (std::optional<std::string> path = localPath(photo.url)) {
      QString why;
      // The invalid QSize() asks for the full-size picture. The decode runs here, before load()
      // returns.
      const QImage picture = readPickedPhoto(*path, QSize(), Qt::KeepAspectRatio, &why);
      if (picture.isNull()) {
        QKL_LOG_ERROR("photo {} cannot be read: {}", *path, why.toStdString());
        fail(placeholder);
      } else {
        image_->setImage(Image::fromImage(picture));
      }
      return;
    }
    // The load may finish after the page is deleted; the QPointer is null then and the callback
    // does nothing.
    QPointer<Page> self(this);
    image_->setImageURL(photo.url, placeholder, [self, placeholder](const std::optional<Error>& error) {
      if (self && error) self->fail(placeholder);
    });
  }

  ImageView* image() const { return image_; }
  // isHidden() reads the label's own flag, so the answer holds while the browser is off screen,
  // where isVisible() would be false.
  bool failed() const { return !failed_->isHidden(); }

 protected:
  void layoutSubviews() override {
    image_->setGeometry(rect());
    failed_->setGeometry(rect());
  }
  // Accepting the press makes this widget receive the release; an ignored press would pass to the
  // parent.
  void mousePressEvent(QMouseEvent* event) override { event->accept(); }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) browser_.close();
  }

 private:
  void fail(const Image& placeholder) {
    image_->setImage(placeholder);
    failed_->setVisible(placeholder.isNull());
  }

  PhotoBrowser& browser_;
  ImageView* image_ = nullptr;
  Label* failed_ = nullptr;
  bool loaded_ = false;
};

PhotoBrowser::PhotoBrowser(std::vector<PhotoBrowserPhoto> photos) : photos_(std::move(photos)) {
  setModalPresentationStyle(ModalPresentationStyle::kOverFullScreen);
}

void PhotoBrowser::loadView() {
  auto* root = new View();
  root->setBackgroundColor(Qt::black);
  scrollView_ = new ScrollView(root);
  scrollView_->setBackgroundColor(Qt::black);
  scrollView_->setPagingEnabled(true);
  // The photo on show changes where the pages come to rest.
  QObject::connect(scrollView_, &ScrollView::didEndDragging, scrollView_, [this](bool decelerate) {
    // While the pages still glide the offset is not final; didEndDecelerating delivers the resting
    // one.
    if (!decelerate) scrolled(scrollView_->contentOffset().x());
  });
  QObject::connect(scrollView_, &ScrollView::didEndDecelerating, scrollView_,
                   [this] { scrolled(scrollView_->contentOffset().x()); });
  new ViewportWatcher(scrollView_->viewport(), [this] { layoutPages(); });
  for (size_t i = 0; i < photos_.size(); ++i) pages_.push_back(new Page(*this, scrollView_->contentView()));
  counter_ = new Label(root);
  counter_->setTextColor(Qt::white);
  counter_->setTextFont(systemFont(16));
  counter_->setTextAlignment(Qt::AlignCenter);
  counter_->setVisible(photos_.size() > 1);

  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), root);
  QObject::connect(escape, &QShortcut::activated, root, [this] { close(); });
  auto* left = new QShortcut(QKeySequence(Qt::Key_Left), root);
  QObject::connect(left, &QShortcut::activated, root, [this] { setCurrentPhotoIndex(currentIndex_ - 1); });
  auto* right = new QShortcut(QKeySequence(Qt::Key_Right), root);
  QObject::connect(right, &QShortcut::activated, root, [this] { setCurrentPhotoIndex(currentIndex_ + 1); });
  root->setFocusPolicy(Qt::StrongFocus);
  setView(root);
  // Applies an index chosen before the view existed. It comes last because it needs the pages and
  // the counter.
  setCurrentPhotoIndex(currentIndex_);
}

void PhotoBrowser::viewDidLayoutSubviews() { layoutPages(); }

void PhotoBrowser::layoutPages() {
  if (!scrollView_) return;
  const QRect bounds = view()->rect();
  scrollView_->setGeometry(bounds);
  const QSizeF page = scrollView_->boundsSize();
  for (size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setGeometry(QRectF(static_cast<double>(i) * page.width(), 0, page.width(), page.height()).toAlignedRect());
  }
  scrollView_->setContentSize(QSizeF(static_cast<double>(pages_.size()) * page.width(), page.height()));
  // A new width moves the page starts, so the offset is worked out again from the index, without
  // animation: at index 2, going from 400 to 500 wide moves it from 800 to 1000.
  scrollView_->setContentOffset(QPointF(static_cast<double>(currentIndex_) * page.width(), 0));
  counter_->setGeometry(0, bounds.height() - 50, bounds.width(), 30);
}

void PhotoBrowser::setCurrentPhotoIndex(int64_t index) {
  // An arrow key at either end asks for -1 or the photo count and stops here, so paging does not
  // wrap around.
  if (index < 0 || index >= static_cast<int64_t>(photos_.size())) return;
  currentIndex_ = index;
  if (!scrollView_) return;
  // The photo on screen and its neighbours, so a drag shows the next one already.
  for (int64_t i = index - 1; i <= index + 1; ++i) loadPage(i);
  scrollView_->setContentOffset(QPointF(static_cast<double>(index) * scrollView_->boundsSize().width(), 0), true);
  updateCounter();
}

void PhotoBrowser::scrolled(double x) {
  const double w = scrollView_ ? scrollView_->boundsSize().width() : 0;
  if (w <= 0 || photos_.empty()) return;
  const int64_t last = static_cast<int64_t>(photos_.size()) - 1;
  // With pages 400 wide, x = 610 gives 1.525 and settles on page 2. The clamp covers a pull past
  // the ends: x = -250 rounds to -1 and becomes 0.
  setCurrentPhotoIndex(std::clamp<int64_t>(std::lround(x / w), 0, last));
}

void PhotoBrowser::loadPage(int64_t index) {
  // The neighbours of the first and last photo fall out of range here, so the loop in
  // setCurrentPhotoIndex() needs no check.
  if (index < 0 || index >= static_cast<int64_t>(pages_.size())) return;
  pages_[static_cast<size_t>(index)]->load(photos_[static_cast<size_t>(index)]);
}

void PhotoBrowser::updateCounter() {
  counter_->setText(std::to_string(currentIndex_ + 1) + "/" + std::to_string(photos_.size()));
}

ImageView* PhotoBrowser::pageView(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(pages_.size())) return nullptr;
  return pages_[static_cast<size_t>(index)]->image();
}

bool PhotoBrowser::pageFailed(int64_t index) const {
  if (index < 0 || index >= static_cast<int64_t>(pages_.size())) return false;
  return pages_[static_cast<size_t>(index)]->failed();
}

bool PhotoBrowser::show(ViewController* presenter) {
  if (!presenter) {
    Window* window = Window::keyWindow();
    presenter = window ? window->topViewController() : nullptr;
  }
  if (!presenter || photos_.empty()) return false;
  std::weak_ptr<ViewController> weak = weak_from_this();
  // shared_from_this() needs the browser to be owned by a shared_ptr already; one built on the
  // stack would throw here.
  presenter->presentViewController(shared_from_this(), false, [weak] {
    if (auto self = weak.lock()) self->view()->setFocus();
  });
  return presentingViewController() != nullptr;
}

void PhotoBrowser::close() {
  // Later, not from inside the tap or key press that asked for it: the browser's views go.
  std::weak_ptr<ViewController> weak = weak_from_this();
  QTimer::singleShot(0, [weak] {
    // Both conditions are tested when the timer fires, as the browser may have been released or
    // dismissed since close() was called.
    auto self = weak.lock();
    if (self && self->presentingViewController()) self->dismissViewController(false);
  });
}

}  // namespace qkl
