#ifndef QKL_APP_FIRSTFRAMEWATCH_H_
#define QKL_APP_FIRSTFRAMEWATCH_H_

#include <sys/resource.h>
#include <time.h>

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <utility>

namespace qkl {

// Installed as the application's event filter, calls `then` once, on the turn of the event loop
// after a window first painted: the frame is complete by then. Header-only, so that a bare Qt
// program can use it as well.
class FirstFrameWatch : public QObject {
 public:
  explicit FirstFrameWatch(std::function<void()> then) : then_(std::move(then)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && then_) {
      QTimer::singleShot(0, this, std::exchange(then_, nullptr));
      QCoreApplication::instance()->removeEventFilter(this);  // nothing more to watch
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void()> then_;
};

// Start-up timing: prints what the process has spent so far on one line of standard output and
// quits. "first frame: cpu_us=<user and system time of every thread> monotonic_ns=<the monotonic
// clock now, comparable with a parent's reading before it started the process>
// peak_kib=<largest resident size>".
inline void reportFirstFrameAndQuit() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long cpu = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL +
                        usage.ru_utime.tv_usec + usage.ru_stime.tv_usec;
  std::printf("first frame: cpu_us=%lld monotonic_ns=%lld peak_kib=%ld\n", cpu,
              now.tv_sec * 1000000000LL + now.tv_nsec, usage.ru_maxrss);
  std::fflush(stdout);
  QCoreApplication::quit();
}

}  // namespace qkl

#endif  // QKL_APP_FIRSTFRAMEWATCH_H_
