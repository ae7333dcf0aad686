/*
 * Shows one picture and replaces it when an asynchronous load ends. The handle in load_ stands for
 * the load in progress: destroying it cancels the load, so each call that sets other content drops
 * it first. Painting reads the picture and the mode afresh, so the setters just store a value and
 * ask for a repaint.
 */
#include "ui/ImageView.h"

#include <QPainter>
#include <QPointer>

#include "foundation/Log.h"

namespace qkl {

ImageView::ImageView(QWidget* parent) : View(parent) {}

ImageView::ImageView(Image image, QWidget* parent) : View(parent), image_(std::move(image)) {
  if (!image_.isNull()) resize(image_.size().toSize());
}

ImageView::~ImageView() = default;

void ImageView::setImage(Image image) {
  cancelImageLoad();
  image_ = std::move(image);
  update();
}

void ImageView::setContentMode(ContentMode mode) {
  mode_ = mode;
  update();
}

void ImageView::cancelImageLoad() {
  load_.reset();
  url_.clear();
}

void ImageView::setImageURL(const std::string& url, Image placeholder,
                            std::function<void(const std::optional<Error>&)> completion) {
  cancelImageLoad();
  image_ = std::move(placeholder);
  update();
  url_ = url;
  // A loader set on this view wins over the shared one.
  auto loader = loader_ ? loader_ : ImageLoader::shared();
  if (!loader) {
    if (completion) completion(Error{kImageLoaderErrorDomain, 0, "no image loader installed", {}});
    return;
  }
  QPointer<ImageView> self(this);
  // The flag tells a completion that ran inside load() (a memory hit) from a later one.
  auto done = std::make_shared<bool>(false);
  auto load = loader->load(url, [self, done, completion = std::move(completion)](
                                    const QImage& image, const std::optional<Error>& error) {
    *done = true;
    // With the view gone, the caller's completion is skipped too.
    if (!self) return;
    if (!image.isNull()) {
      self->image_ = Image::fromImage(image);
      self->update();
    } else if (error) {
      QKL_LOG_WARNING("url:{} - error:{}", self->url_, error->reason);
    }
    // Cleared before the caller's completion, which then sees isLoading() false and may start
    // another load.
    self->load_.reset();
    if (completion) completion(error);
  });
  // After a memory hit the handle is dropped: storing it would leave isLoading() true, or
  // overwrite the handle of a load the completion started.
  if (!*done) load_ = std::move(load);
}

QSizeF ImageView::sizeThatFits(const QSizeF&) const { return image_.size(); }

void ImageView::paintEvent(QPaintEvent* event) {
  if (image_.isNull()) {
    View::paintEvent(event);
    return;
  }
  QPainter painter(this);
  drawBackground(painter);
  painter.setRenderHint(QPainter::Antialiasing);
  const QSizeF imageSize = image_.size();
  QRectF target = rect();
  switch (mode_) {
    case ContentMode::kScaleToFill:
      break;
    case ContentMode::kScaleAspectFit:
    case ContentMode::kScaleAspectFill: {
      // A 200x100 picture in a 100x100 view becomes 100x50 at y 25 when fitted, and 200x100 at x
      // -50 when filling, where the clip cuts the overhang.
      QSizeF scaled = imageSize.scaled(size(), mode_ == ContentMode::kScaleAspectFit ? Qt::KeepAspectRatio
                                                                                     : Qt::KeepAspectRatioByExpanding);
      target = QRectF(QPointF((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
      painter.setClipRect(rect());
      break;
    }
    case ContentMode::kCenter:
      target = QRectF(QPointF((width() - imageSize.width()) / 2, (height() - imageSize.height()) / 2), imageSize);
      break;
  }
  image_.draw(painter, target);
}

}  // namespace qkl
