// tour [<output folder>] [<name filter>]: renders every tour entry at 375 x 667 points, at 1x
// and at 2x, to <output folder>/<name>.png and <name>@2x.png (default folder: ./tour).

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>

#include "TourRegistry.h"
#include "foundation/MainQueue.h"
#include "ui/QtMainQueue.h"
#include "ui/Window.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QImage render(QWidget& window, double scale) {
  QImage image((QSizeF(window.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(scale);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  window.render(&painter);
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  auto queue = std::make_shared<qkl::QtMainQueue>();
  qkl::MainQueue::setCurrent(queue);
  const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("tour");
  const QString filter = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "tour: cannot create %s\n", qPrintable(folder));
    return 1;
  }
  int written = 0;
  for (const auto& entry : qkl::tour::TourRegistry::shared().entries()) {
    const QString name = QString::fromStdString(entry.name);
    if (!filter.isEmpty() && !name.contains(filter)) continue;
    qkl::tour::TourScene scene = entry.make();
    qkl::Window window;
    window.setRootViewController(scene.root);
    window.show();
    settle();
    if (scene.afterShown && scene.root) scene.afterShown(*scene.root);
    settle();
    for (double scale : {1.0, 2.0}) {
      const QString path = QDir(folder).filePath(name + (scale > 1 ? "@2x.png" : ".png"));
      if (!render(window, scale).save(path)) {
        std::fprintf(stderr, "tour: cannot write %s\n", qPrintable(path));
        return 1;
      }
      std::printf("%s\n", qPrintable(path));
      ++written;
    }
    window.setRootViewController(nullptr);
  }
  qkl::MainQueue::setCurrent(nullptr);
  return written > 0 ? 0 : 1;
}
