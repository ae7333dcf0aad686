#ifndef QKL_HOMEWORK_SCREENS_ANNOTATIONVIEW_H_
#define QKL_HOMEWORK_SCREENS_ANNOTATIONVIEW_H_

#include <QPointer>
#include <QTimer>
#include <memory>

#include "ui/View.h"

namespace qkl {

class Annotation;
class ZQMarker;

// The view of one mark: its icon filling it (running through the voice frames, 1.3 s a round,
// while playing) and, when the annotation asks for it, its badge standing out above its top-right
// corner by 5 points each way. A finished tap runs the annotation's didSelected.
// The badge lies outside the icon, so it lives beside the view in the same parent and follows it.
// The view paints its icon itself: a paper holds hundreds of marks, each a widget to place and
// paint on every frame of a turn.
// Main thread only.
class AnnotationView : public View {
  Q_OBJECT

 public:
  explicit AnnotationView(std::shared_ptr<Annotation> annotation, QWidget* parent = nullptr);
  ~AnnotationView() override;

  const std::shared_ptr<Annotation>& annotation() const { return annotation_; }
  ZQMarker* marker() const { return marker_; }
  // The icon's size: the view's size.
  QSizeF iconSize() const;

  // Puts the view (and its badge) into `parent`.
  void attachTo(QWidget* parent);
  // Hides or shows the view with its badge.
  void setMarkHidden(bool hidden);

  void play();
  void stop();
  bool isPlaying() const;

 protected:
  void layoutSubviews() override;
  void paintEvent(QPaintEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void placeMarker();

  const std::shared_ptr<Annotation> annotation_;
  // While playing: the voice frame shown, one after another over 1.3 s, round and round.
  QTimer frames_;
  int frame_ = 0;
  QPointer<ZQMarker> marker_;
  bool pressed_ = false;
};

}  // namespace qkl

#endif  // QKL_HOMEWORK_SCREENS_ANNOTATIONVIEW_H_
