#ifndef QKL_UI_SCROLLDRAGTRACKER_H_
#define QKL_UI_SCROLLDRAGTRACKER_H_

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <deque>
#include <vector>

class QMouseEvent;
class QWidget;

namespace qkl {

class ScrollView;

// Scrolls a scroll view's content with the finger, as on a phone: a press on the content (a row,
// a button, empty room) goes at once to what is under it; once it moves past a few points, the
// innermost scroll view that can scroll that way takes it over, the pressed widget gets a release
// outside itself (so a row is not selected and a button not clicked), and the content follows
// until the release, which hands the finger's speed on for a short fling. A press that does not
// move that far stays an ordinary click. A press on content that is still flinging stops it and
// is not delivered.
// Touches reach it as the mouse events Qt makes of unhandled touches.
// One tracker watches the whole application (an application event filter); ScrollView installs
// it. Main thread only.
class ScrollDragTracker : public QObject {
  Q_OBJECT

 public:
  // Watches the application's mouse events from now on; later calls do nothing.
  // REQUIRES: a QApplication exists.
  static void install();

  // How far (points) a press moves before it becomes a drag.
  static double threshold();

  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum class State { kIdle, kPressed, kDragging, kStopped };
  struct Sample {
    quint64 time;
    QPointF position;
  };

  explicit ScrollDragTracker(QObject* parent);
  bool press(QWidget* receiver, const QMouseEvent& event);
  bool move(const QMouseEvent& event);
  bool release(const QMouseEvent& event);
  void sample(const QMouseEvent& event);
  QPointF velocity() const;
  void cancelPress(const QMouseEvent& event);
  void reset();

  State state_ = State::kIdle;
  QPointer<QWidget> receiver_;
  std::vector<QPointer<ScrollView>> views_;  // innermost first
  QPointer<ScrollView> dragged_;
  QPointF pressPosition_;  // global
  quint64 pressTime_ = 0;
  std::deque<Sample> samples_;
  bool cancelling_ = false;
};

}  // namespace qkl

#endif  // QKL_UI_SCROLLDRAGTRACKER_H_
