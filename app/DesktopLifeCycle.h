#ifndef QKL_APP_DESKTOPLIFECYCLE_H_
#define QKL_APP_DESKTOPLIFECYCLE_H_

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <functional>

namespace qkl {

// The phone life cycle the client follows, read off a desktop window: the window minimised or
// hidden is the background, shown again the foreground, and the application holding the focus
// is active. A desktop's application state only moves between active and inactive with the
// focus, so the window's own state has to stand for the background.
//
// The steps come in the phone's order: resign active before the background; the foreground
// before becoming active. A step that would repeat the current state is skipped.
// Main thread only.
class DesktopLifeCycle : public QObject {
 public:
  enum class State { kInactive, kActive, kBackground };

  struct Handlers {
    std::function<void()> willResignActive;
    std::function<void()> didEnterBackground;
    std::function<void()> willEnterForeground;
    std::function<void()> didBecomeActive;
  };

  // Watches `window` and, when `followFocus`, the application's focus. Starts inactive, and
  // becomes active no sooner than start().
  DesktopLifeCycle(QWidget& window, Handlers handlers, bool followFocus = true);

  // The launch is over: becomes active at once when the window is on screen and the application
  // holds the focus, else as soon as both are true.
  void start();

  // The application gained or lost the focus.
  void setFocused(bool focused);

  State state() const { return state_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool windowOnScreen() const;
  void windowChanged();
  void becomeActive();
  void resignActive();

  QPointer<QWidget> window_;
  Handlers handlers_;
  State state_ = State::kInactive;
  bool started_ = false;
  bool focused_ = false;
  bool hidden_ = false;  // the window's last show or hide event was a hide
};

}  // namespace qkl

#endif  // QKL_APP_DESKTOPLIFECYCLE_H_
