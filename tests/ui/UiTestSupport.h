#ifndef QKL_TESTS_UI_UITESTSUPPORT_H_
#define QKL_TESTS_UI_UITESTSUPPORT_H_

#include <QAccessible>
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ui/EventLoop.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

// Fontconfig keeps its caches for the life of the process, PulseAudio the context of a sound
// server it could not reach, and Qt the gesture recognizer its kinetic scroller registers; the
// leak checker of the sanitizer build is told so. Inline:
// every test file of a folder's program includes this header, and the program keeps one copy.
extern "C" inline __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpulse.so\nleak:QScroller::grabGesture\n";
}

namespace qkl::test {

// The one application object of a test program, offscreen unless a platform is chosen.
inline QApplication& application() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The event loop the client runs.
  chooseEventLoop();
  static int argc = 1;
  static char name[] = "ui_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A fixture's first member: makes the application before any widget member.
struct ApplicationScope {
  ApplicationScope() { application(); }
};

// Runs the event loop until nothing is pending.
inline void settle() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The shown accessibility interfaces under `root` with `role` (and `name`, when given), depth
// first: what a screen reader finds.
inline std::vector<QAccessibleInterface*> findAccessible(QObject* root, QAccessible::Role role,
                                                         const QString& name = QString()) {
  std::vector<QAccessibleInterface*> found;
  std::vector<QAccessibleInterface*> stack{QAccessible::queryAccessibleInterface(root)};
  while (!stack.empty()) {
    QAccessibleInterface* node = stack.back();
    stack.pop_back();
    if (!node || !node->isValid() || node->state().invisible) continue;
    if (node->role() == role && (name.isNull() || node->text(QAccessible::Name) == name)) found.push_back(node);
    for (int i = node->childCount() - 1; i >= 0; --i) stack.push_back(node->child(i));
  }
  return found;
}

// Presses `node` as a screen reader does (its press action).
inline void pressAccessibly(QAccessibleInterface* node) {
  node->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
}

// A mouse event as the window system delivers it to `window` (at `pos`, window coordinates),
// stamped with the real time: the kinetic scroller measures drags on the clock, and QTest's own
// made-up stamps make it lose the moves of a drag.
inline void mouse(QWindow* window, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons, Qt::MouseButton button) {
  static QElapsedTimer clock;
  if (!clock.isValid()) clock.start();
  const int stamp = std::max(QTest::lastMouseTimestamp + 1, static_cast<int>(clock.elapsed()) + 1000000);
  QTest::lastMouseTimestamp = stamp;
  qt_handleMouseEvent(window, pos, window->mapToGlobal(pos), buttons, button, type, {}, stamp);
  QCoreApplication::processEvents();
}

// A press at `from`, `steps` moves `stepMs` apart to `to`, and the release there `restMs`
// later (a long rest flings nothing).
inline void drag(QWindow* window, QPoint from, QPoint to, int steps, int stepMs, int restMs) {
  QTest::lastMouseTimestamp += 600;  // never a double click with the gesture before
  mouse(window, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  for (int i = 1; i <= steps; ++i) {
    QTest::qWait(stepMs);
    mouse(window, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton, Qt::NoButton);
  }
  QTest::qWait(restMs);
  mouse(window, QEvent::MouseButtonRelease, to, Qt::NoButton, Qt::LeftButton);
}

// A press and release at `pos` as a person's click.
inline void click(QWindow* window, QPoint pos) {
  QTest::lastMouseTimestamp += 600;
  mouse(window, QEvent::MouseButtonPress, pos, Qt::LeftButton, Qt::LeftButton);
  mouse(window, QEvent::MouseButtonRelease, pos, Qt::NoButton, Qt::LeftButton);
}

// A screen that writes its life-cycle calls to a shared journal as "<name> <call>".
class JournalScreen : public ViewController {
 public:
  JournalScreen(std::string name, std::shared_ptr<std::vector<std::string>> journal)
      : name_(std::move(name)), journal_(std::move(journal)) {
    setTitle(name_);
  }
  void viewDidLoad() override { note("load"); }
  void viewWillAppear(bool) override { note("willAppear"); }
  void viewDidAppear(bool) override { note("didAppear"); }
  void viewWillDisappear(bool) override { note("willDisappear"); }
  void viewDidDisappear(bool) override { note("didDisappear"); }
  void tabBarItemDidReselect() override { note("reselect"); }
  const std::string& name() const { return name_; }

 private:
  void note(const char* call) { journal_->push_back(name_ + " " + call); }
  std::string name_;
  std::shared_ptr<std::vector<std::string>> journal_;
};

}  // namespace qkl::test

#endif  // QKL_TESTS_UI_UITESTSUPPORT_H_
