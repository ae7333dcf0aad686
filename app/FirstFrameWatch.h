#ifndef QKL_APP_FIRSTFRAMEWATCH_H_
#define QKL_APP_FIRSTFRAMEWATCH_H_

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>

namespace qkl {

// Installed as the application's event filter, quits once a window has painted its first frame
// (start-up timing). Header-only, so that a bare Qt program can use it as well.
class FirstFrameWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::quit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace qkl

#endif  // QKL_APP_FIRSTFRAMEWATCH_H_
