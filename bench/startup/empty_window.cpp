// An empty Qt Widgets window of the client's size that quits after its first painted frame: the
// yardstick of the client's start-up.

#include <QApplication>
#include <QWidget>

#include "app/FirstFrameWatch.h"
#include "ui/EventLoop.h"

int main(int argc, char** argv) {
  qkl::chooseEventLoop();
  QApplication app(argc, argv);
  qkl::FirstFrameWatch watch(qkl::reportFirstFrameAndQuit);
  app.installEventFilter(&watch);
  QWidget window;
  window.resize(375, 667);
  window.show();
  return QApplication::exec();
}
