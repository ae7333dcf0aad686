/*
 * Runs a stored block from an event filter on each resize of the watched widget.
 */
#include "common/screens/ViewportWatcher.h"

#include <QEvent>
#include <QWidget>

namespace qkl {

ViewportWatcher::ViewportWatcher(QWidget* viewport, std::function<void()> resized)
    : QObject(viewport), resized_(std::move(resized)) {
  viewport->installEventFilter(this);
}

bool ViewportWatcher::eventFilter(QObject* watched, QEvent* event) {
  // Qt sends the resize event after the geometry has changed, so the block reads the new size.
  if (event->type() == QEvent::Resize && resized_) resized_();
  return QObject::eventFilter(watched, event);
}

}  // namespace qkl
