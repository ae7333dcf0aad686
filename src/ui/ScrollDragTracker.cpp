/*
 * Decides whether a mouse press inside a scroll view stays an ordinary click or becomes a drag, by
 * filtering events before widgets get them. A press records the enclosing scroll views and the
 * start point. Moves are sampled and, past the threshold, pick one view and feed it the distance
 * from the press. The release hands over a speed worked out from the samples. The handlers return
 * true to swallow an event and false to let it through, and reset() returns the tracker to idle.
 */
#include "ui/ScrollDragTracker.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyleHints>
#include <QWidget>
#include <cmath>

#include "ui/ScrollView.h"

namespace qkl {
namespace {

// The finger's speed at release is measured over its last moves within this time.
constexpr quint64 kVelocityWindowMs = 100;

}  // namespace

void ScrollDragTracker::install() {
  // One per application: it lives as the application's child.
  static QPointer<ScrollDragTracker> tracker;
  // The QPointer clears itself if the application deletes the tracker, so a later QApplication
  // gets a new one.
  if (tracker) return;
  tracker = new ScrollDragTracker(qApp);
  qApp->installEventFilter(tracker);
}

double ScrollDragTracker::threshold() { return std::max(4, QGuiApplication::styleHints()->startDragDistance()); }

ScrollDragTracker::ScrollDragTracker(QObject* parent) : QObject(parent) {}

bool ScrollDragTracker::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
      // Qt also sends mouse events to the window object behind a widget; only deliveries to
      // widgets count here.
      if (!watched->isWidgetType()) return false;
      return press(static_cast<QWidget*>(watched), static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseMove:
      return watched->isWidgetType() && move(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseButtonRelease:
      return watched->isWidgetType() && release(static_cast<const QMouseEvent&>(*event));
    case QEvent::MouseButtonDblClick:
      return watched->isWidgetType() && (state_ == State::kDragging || state_ == State::kStopped);
    default:
      return false;
  }
}

bool ScrollDragTracker::press(QWidget* receiver, const QMouseEvent& event) {
  if (cancelling_ || event.button() != Qt::LeftButton) return false;
  if (state_ != State::kIdle) {
    // A press unaccepted by a child is offered to its parents: the same press again.
    if (event.timestamp() == pressTime_ && event.globalPosition() == pressPosition_) return false;
    reset();
  }
  std::vector<QPointer<ScrollView>> views;
  bool stopped = false;
  for (QWidget* widget = receiver; widget; widget = widget->parentWidget()) {
    auto* view = qobject_cast<ScrollView*>(widget);
    // A receiver outside the viewport, such as a scroll bar, does not make that view a candidate.
    if (!view || !(view->viewport() == receiver || view->viewport()->isAncestorOf(receiver))) continue;
    if (view->isDecelerating()) {
      view->stopDecelerating();
      stopped = true;
    }
    views.emplace_back(view);
  }
  if (views.empty()) return false;
  views_ = std::move(views);
  receiver_ = receiver;
  pressPosition_ = event.globalPosition();
  pressTime_ = event.timestamp();
  samples_.clear();
  sample(event);
  state_ = stopped ? State::kStopped : State::kPressed;
  return stopped;
}

void ScrollDragTracker::sample(const QMouseEvent& event) {
  // A move that a child ignores is offered to its parents, so the same event can arrive more than
  // once.
  if (!samples_.empty() && samples_.back().time == event.timestamp() &&
      samples_.back().position == event.globalPosition()) {
    return;
  }
  samples_.push_back(Sample{event.timestamp(), event.globalPosition()});
  // The last two samples stay however old they are; velocity() applies the time window again.
  while (samples_.size() > 2 && samples_.back().time - samples_.front().time > kVelocityWindowMs) {
    samples_.pop_front();
  }
}

bool ScrollDragTracker::move(const QMouseEvent& event) {
  if (state_ == State::kIdle || cancelling_) return false;
  if (!(event.buttons() & Qt::LeftButton)) {
    // The release went elsewhere (another window took the mouse).
    if (dragged_) dragged_->endDrag(QPointF());
    reset();
    return false;
  }
  sample(event);
  const QPointF translation = event.globalPosition() - pressPosition_;
  if (state_ == State::kDragging) {
    if (dragged_) dragged_->dragBy(translation);
    return true;
  }
  // The larger axis counts: with a threshold of 10, (6, 9) is not yet a drag and (3, 10) is a
  // vertical one. After a stopping press even small moves are swallowed, since the receiver never
  // saw that press.
  if (std::max(std::abs(translation.x()), std::abs(translation.y())) < threshold()) return state_ == State::kStopped;
  const Qt::Orientation along = std::abs(translation.x()) > std::abs(translation.y()) ? Qt::Horizontal : Qt::Vertical;
  for (const auto& view : views_) {
    if (view && view->isScrollEnabled() && view->canScroll(along)) {
      dragged_ = view;
      break;
    }
  }
  // Without a taker the state is unchanged, so the next move tries again, perhaps along the other
  // axis.
  if (!dragged_) return state_ == State::kStopped;
  if (state_ == State::kPressed) cancelPress(event);
  state_ = State::kDragging;
  dragged_->beginDrag();
  dragged_->dragBy(translation);
  return true;
}

bool ScrollDragTracker::release(const QMouseEvent& event) {
  if (state_ == State::kIdle || cancelling_ || event.button() != Qt::LeftButton) return false;
  const State state = state_;
  if (state == State::kDragging) {
    sample(event);
    if (dragged_) {
      dragged_->dragBy(event.globalPosition() - pressPosition_);
      dragged_->endDrag(velocity());
    }
  }
  reset();
  return state != State::kPressed;
}

QPointF ScrollDragTracker::velocity() const {
  if (samples_.size() < 2) return QPointF();
  const Sample& last = samples_.back();
  // A finger that rested before lifting flings nothing.
  const Sample* first = nullptr;
  for (const Sample& s : samples_) {
    if (last.time - s.time <= kVelocityWindowMs) {
      first = &s;
      break;
    }
  }
  // A move at 1000 ms and a release at 1300 ms leave only the release in the window, so the speed
  // is zero.
  if (!first || first == &last || last.time == first->time) return QPointF();
  // Pixels per second: 30 pixels in 60 ms give 500.
  return (last.position - first->position) * (1000.0 / static_cast<double>(last.time - first->time));
}

void ScrollDragTracker::cancelPress(const QMouseEvent& event) {
  if (!receiver_) return;
  // A release far outside the pressed widget: buttons and rows treat it as a press taken back.
  const QPointF outside(-100000, -100000);
  QMouseEvent release(QEvent::MouseButtonRelease, outside, outside, outside, Qt::LeftButton, Qt::NoButton,
                      event.modifiers(), event.pointingDevice());
  release.setTimestamp(event.timestamp());
  // sendEvent() runs through this same filter. Without the flag, release() would take the made-up
  // release for the real one and clear dragged_, which move() uses right afterwards.
  cancelling_ = true;
  QCoreApplication::sendEvent(receiver_, &release);
  cancelling_ = false;
}

void ScrollDragTracker::reset() {
  state_ = State::kIdle;
  receiver_.clear();
  views_.clear();
  dragged_.clear();
  samples_.clear();
}

}  // namespace qkl
