// An empty Qt Widgets window of the client's size that quits after its first painted frame: the
// yardstick of the client's start-up.

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class FirstFrame : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && !seen_) {
      seen_ = true;
      QTimer::singleShot(0, qApp, [] { QCoreApplication::quit(); });
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  bool seen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  FirstFrame watch;
  app.installEventFilter(&watch);
  QWidget window;
  window.resize(375, 667);
  window.show();
  return QApplication::exec();
}
