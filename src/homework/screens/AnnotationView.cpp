#include "homework/screens/AnnotationView.h"

#include <QMouseEvent>
#include <cmath>

#include "homework/screens/AnimatedImageView.h"
#include "homework/screens/Annotation.h"
#include "homework/screens/ZQMarker.h"

namespace qkl {

AnnotationView* Annotation::createAnnotationView() { return new AnnotationView(shared_from_this()); }

void Annotation::play() {
  if (view) view->play();
}

void Annotation::stop() {
  if (view) view->stop();
}

bool Annotation::isPlaying() const { return view && view->isPlaying(); }

AnnotationView::AnnotationView(std::shared_ptr<Annotation> annotation, QWidget* parent)
    : View(parent), annotation_(std::move(annotation)), icon_(new AnimatedImageView(this)), marker_(new ZQMarker(parent)) {
  icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
  icon_->setContentMode(ContentMode::kScaleToFill);
  icon_->setAnimationDuration(1.3);
  resize(iconSize().toSize());
  if (annotation_->title) setAccessibleName(QString::fromStdString(*annotation_->title));
}

AnnotationView::~AnnotationView() {
  if (marker_) marker_->deleteLater();
}

QSizeF AnnotationView::iconSize() const { return annotation_->image.isNull() ? QSizeF(0, 0) : annotation_->image.size(); }

void AnnotationView::attachTo(QWidget* parent) {
  setParent(parent);
  if (marker_) marker_->setParent(parent);
  show();
  setMarkHidden(false);
  layoutSubviews();
}

void AnnotationView::setMarkHidden(bool hidden) {
  setHidden(hidden);
  if (marker_) marker_->setHidden(hidden || !annotation_->showMarker);
}

void AnnotationView::play() { icon_->startAnimating(); }
void AnnotationView::stop() { icon_->stopAnimating(); }
bool AnnotationView::isPlaying() const { return icon_->isAnimating(); }

void AnnotationView::layoutSubviews() {
  icon_->setImage(annotation_->image);
  icon_->setAnimationImages(annotation_->images);
  icon_->setGeometry(rect());
  placeMarker();
}

void AnnotationView::moveEvent(QMoveEvent* event) {
  View::moveEvent(event);
  placeMarker();
}

void AnnotationView::placeMarker() {
  if (!marker_) return;
  marker_->setNumber(annotation_->number);
  marker_->setTitle(annotation_->title.value_or(""));
  const QSizeF size = marker_->sizeThatFits(QSizeF());
  marker_->setGeometry(x() + width() - 5, y() + 5 - static_cast<int>(size.height()), static_cast<int>(std::ceil(size.width())),
                       static_cast<int>(size.height()));
  marker_->setHidden(isHidden() || !annotation_->showMarker);
  marker_->raise();
}

void AnnotationView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

void AnnotationView::mouseReleaseEvent(QMouseEvent* event) {
  const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  pressed_ = false;
  if (tapped && annotation_->didSelected) {
    // The action may remove this view.
    auto action = annotation_->didSelected;
    action();
  }
}

}  // namespace qkl
