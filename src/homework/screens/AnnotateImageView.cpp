/*
 * Lays a photo and its marks out on an upright content view and lets a graphics proxy turn the
 * whole of it. The setters store their value and ask for a layout; layoutSubviews then sizes and
 * turns the proxy for turns_, and layoutContent places the photo and the marks inside it. The
 * photo's width and height come from the caller, and no mark is placed until both are positive.
 * While a turn is animated, the animation owns the proxy's angle and layout passes leave it alone.
 */
#include "homework/screens/AnnotateImageView.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "homework/screens/Annotation.h"
#include "homework/screens/AnnotationView.h"
#include "homework/screens/ZQMarker.h"
#include "ui/ImageView.h"

namespace qkl {

AnnotateImageView::AnnotateImageView(QWidget* parent)
    : View(parent),
      graphicsView_(new QGraphicsView(this)),
      scene_(new QGraphicsScene(graphicsView_)),
      proxy_(nullptr),
      contentView_(new View),
      imageView_(new ImageView(contentView_)) {
  graphicsView_->setScene(scene_);
  graphicsView_->setFrameShape(QFrame::NoFrame);
  graphicsView_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  graphicsView_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  graphicsView_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  graphicsView_->setStyleSheet("background: transparent");
  graphicsView_->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
  contentView_->setAttribute(Qt::WA_TranslucentBackground);
  imageView_->setContentMode(ContentMode::kScaleAspectFit);
  // The scene's proxy takes the content view over. Qt accepts only a widget without a parent here,
  // or one whose parent is embedded already, which is why contentView_ is created with none.
  proxy_ = scene_->addWidget(contentView_);
}

AnnotateImageView::~AnnotateImageView() {
  // The turn's callbacks use proxy_, so it is stopped before the child widgets are torn down.
  if (turning_) turning_->stop();
}

void AnnotateImageView::setImageLoader(std::shared_ptr<ImageLoader> loader) { imageView_->setImageLoader(std::move(loader)); }

void AnnotateImageView::setImageURL(const std::string& url) {
  imageURL_ = url;
  setNeedsLayout();
}

void AnnotateImageView::setImageWidth(double width) {
  imageWidth_ = width;
  setNeedsLayout();
}

void AnnotateImageView::setImageHeight(double height) {
  imageHeight_ = height;
  setNeedsLayout();
}

void AnnotateImageView::addAnnotation(std::shared_ptr<Annotation> annotation) {
  if (!annotation) return;
  // The view holds the annotation by shared_ptr while the annotation keeps only a QPointer back,
  // so the two do not keep each other alive. The widget belongs to contentView_ once it is
  // attached.
  AnnotationView* view = annotation->createAnnotationView();
  view->setBackgroundColor(Qt::transparent);
  view->attachTo(contentView_);
  // Must follow attachTo, which shows the view: marks added while annotations are hidden would
  // otherwise appear.
  view->setMarkHidden(hideAnnotation_);
  annotation->view = view;
  annotations_.push_back(std::move(annotation));
  setNeedsLayout();
}

void AnnotateImageView::updateAnnotattion(const std::shared_ptr<Annotation>& annotation) {
  if (annotation && annotation->view) {
    annotation->view->setNeedsLayout();
    annotation->view->update();
  }
}

void AnnotateImageView::removeAllAnnotations() {
  for (const auto& annotation : annotations_) {
    if (annotation->view) {
      // Deletion is deferred because this can be called from a mark's own tap action, while that
      // view is still handling its mouse event.
      annotation->view->hide();
      annotation->view->deleteLater();
    }
  }
  annotations_.clear();
}

void AnnotateImageView::setHideAnnotation(bool hidden) {
  if (hidden == hideAnnotation_) return;
  hideAnnotation_ = hidden;
  for (const auto& annotation : annotations_) {
    if (annotation->view) annotation->view->setMarkHidden(hidden);
  }
  // A mark whose position cannot be placed stays hidden.
  if (!hidden) layoutContent();
}

bool AnnotateImageView::isTurning() const { return turning_ && turning_->state() == QAbstractAnimation::Running; }

void AnnotateImageView::rotateRight() {
  // The angle is read first, since the layout below overwrites it. A turn begun during another one
  // thus starts from the angle reached so far.
  const double from = proxy_->rotation();
  turns_ = (turns_ + 1) % 4;
  if (turning_) turning_->stop();
  // The content takes its turned box at once; the turn itself is what animates.
  layoutSubviews();
  // With the old turn stopped, layoutSubviews has already set the final angle; this puts the
  // starting one back before anything is painted.
  proxy_->setRotation(from);
  auto* animation = new QVariantAnimation(this);
  animation->setDuration(300);
  animation->setStartValue(from);
  animation->setEndValue(from + 90);
  connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) { proxy_->setRotation(value.toDouble()); });
  // Settles the angle on turns_. The fourth turn runs from 270 to 360 degrees and is then set to
  // 0, the same picture, so the angle does not grow with every round.
  connect(animation, &QVariantAnimation::finished, this, [this] { proxy_->setRotation(90.0 * turns_); });
  turning_ = animation;
  animation->start(QAbstractAnimation::DeleteWhenStopped);
}

QSizeF AnnotateImageView::imageSizeWithBoundSize(const QSizeF& box) const {
  // An unknown photo size gives an empty size, which also keeps the division below away from zero.
  if (imageWidth_ <= 0 || imageHeight_ <= 0) return QSizeF(0, 0);
  // The smaller ratio wins, so the whole photo fits: 4000 x 3000 in a box of 400 x 600 gives
  // min(0.1, 0.2) = 0.1, thus 400 x 300. originWithBoundSize then centres it at (0, 150).
  const double scale = std::min(box.width() / imageWidth_, box.height() / imageHeight_);
  return QSizeF(imageWidth_ * scale, imageHeight_ * scale);
}

QPointF AnnotateImageView::originWithBoundSize(const QSizeF& box) const {
  const QSizeF fitted = imageSizeWithBoundSize(box);
  return QPointF((box.width() - fitted.width()) * 0.5, (box.height() - fitted.height()) * 0.5);
}

// Gives the centre of an icon, while layoutContent works out its top-left corner. With origin (0,
// 150), image 400 x 300, position (0.5, 0.5) and an icon of 40 x 40, the result is (220, 320).
QPointF AnnotateImageView::positionValueWithPosition(const QPointF& position, const QPointF& origin, const QSizeF& imageSize,
                                                     const QSizeF& iconSize) {
  return QPointF(origin.x() + position.x() * imageSize.width() + iconSize.width() * 0.5,
                 origin.y() + position.y() * imageSize.height() + iconSize.height() * 0.5);
}

QPointF AnnotateImageView::mapFromContent(const QPointF& point) const {
  // Goes from content to scene, where the turn is applied, then to the graphics view and to this
  // widget. mapFromScene returns whole pixels, so the result is rounded.
  return graphicsView_->mapToParent(graphicsView_->mapFromScene(proxy_->mapToScene(point)));
}

void AnnotateImageView::layoutSubviews() {
  const double w = width();
  const double h = height();
  graphicsView_->setGeometry(rect());
  scene_->setSceneRect(0, 0, w, h);
  // On odd turns the box is swapped so that the turned content covers the view exactly. A view of
  // 300 x 500 gets content of 500 x 300 at (-100, 100), which a quarter turn about its centre
  // brings back onto 300 x 500.
  const QSizeF content = turns_ % 2 ? QSizeF(h, w) : QSizeF(w, h);
  proxy_->resize(content);
  proxy_->setTransformOriginPoint(content.width() / 2, content.height() / 2);
  proxy_->setPos(w / 2 - content.width() / 2, h / 2 - content.height() / 2);
  // A resize during a turn must not make the content jump to its final angle.
  if (!isTurning()) proxy_->setRotation(90.0 * turns_);
  contentView_->resize(content.toSize());
  layoutContent();
}

void AnnotateImageView::layoutContent() {
  imageView_->setGeometry(contentView_->rect());
  // Layout passes repeat, so the url is handed on only when it differs from the one the image view
  // has.
  if (!imageURL_.empty() && imageView_->imageURL() != imageURL_) imageView_->setImageURL(imageURL_);
  if (imageWidth_ <= 0 || imageHeight_ <= 0) return;
  const QSizeF box = imageView_->size();
  const QSizeF fitted = imageSizeWithBoundSize(box);
  const QPointF origin = originWithBoundSize(box);
  for (const auto& annotation : annotations_) {
    AnnotationView* view = annotation->view;
    if (!view) continue;
    const QPointF& p = annotation->position;
    // Caught before the conversion below: std::clamp lets NaN through, and std::lround has no
    // defined result for it.
    if (!std::isfinite(p.x()) || !std::isfinite(p.y())) {
      view->setMarkHidden(true);
      continue;
    }
    const QSizeF icon = view->iconSize();
    // Far-off positions stay far off without overflowing a widget coordinate.
    auto coordinate = [](double value) { return static_cast<int>(std::lround(std::clamp(value, -1e6, 1e6))); };
    // Positions are fractions of the fitted photo, not of the box, hence the added origin. The
    // size is rounded up so that a fractional icon is not cut off.
    view->setGeometry(coordinate(origin.x() + fitted.width() * p.x()), coordinate(origin.y() + fitted.height() * p.y()),
                      static_cast<int>(std::ceil(icon.width())), static_cast<int>(std::ceil(icon.height())));
    // Later marks lie above earlier ones by the order they were added in (each view with its
    // badge right above it), which a layout pass leaves as it is.
    view->setMarkHidden(hideAnnotation_);
  }
}

}  // namespace qkl
