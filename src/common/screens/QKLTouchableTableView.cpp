/*
 * Watches mouse releases through an application-wide event filter and calls the callback for those
 * inside the table that miss its controls. The base class decides the filter's result, so the
 * callback does not consume the event.
 */
#include "common/screens/QKLTouchableTableView.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTextEdit>

namespace qkl {
namespace {

bool isControl(const QWidget* widget) {
  return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
         qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QAbstractSlider*>(widget) ||
         qobject_cast<const QAbstractSpinBox*>(widget);
}

}  // namespace

QKLTouchableTableView::QKLTouchableTableView(TableViewStyle style, QWidget* parent) : TableView(style, parent) {
  // The filter sits on the application because a release over a cell is sent to the cell or its
  // child first, not to the table.
  qApp->installEventFilter(this);
}

QKLTouchableTableView::~QKLTouchableTableView() { qApp->removeEventFilter(this); }

bool QKLTouchableTableView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonRelease && didTouched_) {
    // Null for objects that are no widgets, such as the QWindow that gets the release first.
    auto* widget = qobject_cast<QWidget*>(watched);
    // A release goes to the widget under the finger and then up to its parents: count it once.
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const bool repeat = mouse->timestamp() == lastTimestamp_ && mouse->globalPosition() == lastPosition_;
    if (widget && !repeat && (widget == this || isAncestorOf(widget))) {
      lastTimestamp_ = mouse->timestamp();
      lastPosition_ = mouse->globalPosition();
      bool onControl = false;
      // Walks up from the hit widget, so a label inside a button counts as the button.
      for (QWidget* at = widget; at && at != this; at = at->parentWidget()) onControl = onControl || isControl(at);
      if (!onControl) didTouched_(*this);
    }
  }
  return TableView::eventFilter(watched, event);
}

}  // namespace qkl
