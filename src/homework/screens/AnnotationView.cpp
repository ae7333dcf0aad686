/*
 * Connects an annotation's play and stop calls to the widget that shows it, and paints that widget
 * and handles its taps. Without a view the calls do nothing and isPlaying answers false. The badge
 * is a sibling widget, not a child, so attaching, hiding, moving and destroying the view must each
 * carry it along. placeMarker reads the annotation's number, title and showMarker afresh, so a
 * layout request is enough to bring changed values to the screen.
 */
#include "homework/screens/AnnotationView.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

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
    : View(parent), annotation_(std::move(annotation)), marker_(new ZQMarker(parent)) {
  connect(&frames_, &QTimer::timeout, this, [this] {
    const int count = static_cast<int>(annotation_->images.size());
    frame_ = count == 0 ? 0 : (frame_ + 1) % count;
    update();
  });
  resize(iconSize().toSize());
  if (annotation_->title) setAccessibleName(QString::fromStdString(*annotation_->title));
}

AnnotationView::~AnnotationView() {
  // The shared parent may have destroyed the badge first; the QPointer is null then.
  if (marker_) marker_->deleteLater();
}

QSizeF AnnotationView::iconSize() const { return annotation_->image.isNull() ? QSizeF(0, 0) : annotation_->image.size(); }

void AnnotationView::attachTo(QWidget* parent) {
  setParent(parent);
  // Reparented after the view, so the badge stacks right above its own icon and below marks
  // attached later.
  if (marker_) marker_->setParent(parent);
  // Qt hides a widget when its parent is set, so it has to be shown again.
  show();
  setMarkHidden(false);
  layoutSubviews();
}

void AnnotationView::setMarkHidden(bool hidden) {
  setHidden(hidden);
  if (marker_) marker_->setHidden(hidden || !annotation_->showMarker);
}

void AnnotationView::play() {
  const auto count = annotation_->images.size();
  // A second play during a run leaves the run where it is and does not restart it.
  if (count == 0 || frames_.isActive()) return;
  frame_ = 0;
  // Three frames get 433 ms each. The floor of 1 ms keeps a very long list from giving a zero
  // interval.
  frames_.start(std::max(1, static_cast<int>(1300 / static_cast<double>(count))));
  update();
}

void AnnotationView::stop() {
  if (!frames_.isActive()) return;
  frames_.stop();
  update();
}

bool AnnotationView::isPlaying() const { return frames_.isActive(); }

void AnnotationView::layoutSubviews() { placeMarker(); }

void AnnotationView::paintEvent(QPaintEvent*) {
  const std::vector<Image>& frames = annotation_->images;
  if (!isPlaying() || frames.empty()) {
    // The icon fills the view.
    if (annotation_->image.isNull()) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    annotation_->image.draw(painter, QRectF(rect()));
    return;
  }
  // A voice frame fits the view, centred.
  const Image& frame = frames[static_cast<size_t>(frame_) % frames.size()];
  QSizeF size = frame.size();
  // An empty frame would make the scale below divide by zero.
  if (size.isEmpty()) return;
  QPainter painter(this);
  size *= std::min(width() / size.width(), height() / size.height());
  frame.draw(painter, QRectF((width() - size.width()) / 2, (height() - size.height()) / 2, size.width(), size.height()));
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
  // The badge overlaps the icon's top-right corner by 5 each way. For a view at (100, 200), 40
  // wide, and a badge of 30 x 20, the badge gets x 135 and y 185 and so ends at y 205.
  marker_->setGeometry(x() + width() - 5, y() + 5 - static_cast<int>(size.height()), static_cast<int>(std::ceil(size.width())),
                       static_cast<int>(size.height()));
  // isHidden, not !isVisible: the latter also holds while a parent is not yet shown, and would
  // hide the badge for that reason alone.
  marker_->setHidden(isHidden() || !annotation_->showMarker);
}

void AnnotationView::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  // Accepting keeps the press from travelling on to the parent widget.
  event->accept();
}

void AnnotationView::mouseReleaseEvent(QMouseEvent* event) {
  // A tap must begin and end on the view, so dragging off before letting go cancels it.
  const bool tapped = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
  // Reset before the action runs, because no member may be touched afterwards. The action is
  // called through a local copy for the same reason.
  pressed_ = false;
  if (tapped && annotation_->didSelected) {
    // The action may remove this view.
    auto action = annotation_->didSelected;
    action();
  }
}

}  // namespace qkl
