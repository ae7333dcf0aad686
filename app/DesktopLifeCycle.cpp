/*
 * Turns window events and focus changes into four life cycle callbacks. Two inputs are tracked
 * apart, whether the window is on screen and whether the application has the focus, and
 * windowChanged() derives the state from both. Becoming active also needs start() to have run; the
 * background and foreground steps do not wait for it.
 */
#include "app/DesktopLifeCycle.h"

#include <QEvent>
#include <QGuiApplication>
#include <utility>

namespace qkl {

DesktopLifeCycle::DesktopLifeCycle(QWidget& window, Handlers handlers, bool followFocus)
    : window_(&window), handlers_(std::move(handlers)) {
  window.installEventFilter(this);
  // Without focus following, focused_ starts false and the application filter below is not
  // installed, so the owner reports the focus through setFocused().
  if (!followFocus) return;
  focused_ = QGuiApplication::applicationState() == Qt::ApplicationActive;
  connect(qApp, &QGuiApplication::applicationStateChanged, this,
          [this](Qt::ApplicationState state) { setFocused(state == Qt::ApplicationActive); });
  // Without a window manager nothing hands out the focus, yet a person clicks and types into the
  // window: that use makes it active too.
  qApp->installEventFilter(this);
}

void DesktopLifeCycle::start() {
  started_ = true;
  if (focused_ && windowOnScreen()) becomeActive();
}

void DesktopLifeCycle::setFocused(bool focused) {
  focused_ = focused;
  if (!focused) {
    resignActive();
    return;
  }
  // The focus on a minimised window: its restore brings the client back.
  if (windowOnScreen()) windowChanged();
}

bool DesktopLifeCycle::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  // Only a press while inactive and unfocused counts as gaining the focus. isWidgetType() has to
  // come before the cast, since the application filter also sees objects that are not widgets, and
  // the window() comparison leaves out presses in other top-level windows.
  if ((type == QEvent::MouseButtonPress || type == QEvent::KeyPress) && state_ == State::kInactive && !focused_ &&
      watched->isWidgetType() && window_ && static_cast<QWidget*>(watched)->window() == window_) {
    setFocused(true);
  }
  // With focus following, the window's events pass here twice, once for each installed filter. The
  // second pass does nothing, as the state has already moved.
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Show:
        // Set before windowChanged(), which reads it through windowOnScreen().
        hidden_ = false;
        windowChanged();
        break;
      case QEvent::Hide:
        hidden_ = true;
        windowChanged();
        break;
      case QEvent::WindowStateChange:
        windowChanged();
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

bool DesktopLifeCycle::windowOnScreen() const {
  return window_ && !hidden_ && window_->isVisible() && !window_->isMinimized();
}

void DesktopLifeCycle::windowChanged() {
  if (!windowOnScreen()) {
    // Minimising an active window gives willResignActive, then didEnterBackground. If the focus
    // was lost earlier, only the second is called.
    resignActive();
    if (state_ == State::kBackground) return;
    state_ = State::kBackground;
    if (handlers_.didEnterBackground) handlers_.didEnterBackground();
    return;
  }
  // A focused window restored from the background gives willEnterForeground, then didBecomeActive;
  // without the focus it stays inactive.
  if (state_ == State::kBackground) {
    state_ = State::kInactive;
    if (handlers_.willEnterForeground) handlers_.willEnterForeground();
  }
  if (focused_) becomeActive();
}

void DesktopLifeCycle::becomeActive() {
  if (!started_ || state_ != State::kInactive) return;
  // The state changes before the handler is called, so a handler that leads back here finds the
  // new state and the step is not repeated.
  state_ = State::kActive;
  if (handlers_.didBecomeActive) handlers_.didBecomeActive();
}

void DesktopLifeCycle::resignActive() {
  if (state_ != State::kActive) return;
  state_ = State::kInactive;
  if (handlers_.willResignActive) handlers_.willResignActive();
}

}  // namespace qkl
