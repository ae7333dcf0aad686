// tour [--accessibility] [<output folder>] [<name filter>]: renders every tour entry at 375 x 667
// points, at 1x and at 2x, to <output folder>/<name>.png and <name>@2x.png (default folder:
// ./tour). With --accessibility it also prints each entry's accessibility tree (role, name,
// description, value of everything shown), as a screen reader finds it. An entry whose picture is
// all one colour drew nothing: it is named on stderr and the tour fails, after rendering the rest.

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QMetaEnum>
#include <QPainter>
#include <cstdio>

#include "TourRegistry.h"
#include "foundation/MainQueue.h"
#include "shell/screens/ShellAppearance.h"
#include "ui/Accessibility.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"
#include "ui/Window.h"
#include "ui/EventLoop.h"

namespace {

void settle() {
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

QString roleName(QAccessible::Role role) {
  const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
  const char* name = roles.valueToKey(role);
  return name ? QString::fromLatin1(name) : QString::number(role);
}

// One line per shown interface: role, "name", then the description and value when there are.
// The in-app browser's page is a tree of the web engine's own interfaces, which come without
// run-time type information: the sanitizer's type check of a member call cannot read them and
// reports a bad object where there is none (as the accessibility factory notes), so the walk is
// left out of that check.
__attribute__((no_sanitize("vptr"))) void printTree(QAccessibleInterface* node, int depth) {
  if (!node || !node->isValid() || node->state().invisible) return;
  QString line = QString(depth * 2, QLatin1Char(' ')) + roleName(node->role());
  line += QStringLiteral(" \"%1\"").arg(node->text(QAccessible::Name));
  const QString description = node->text(QAccessible::Description);
  if (!description.isEmpty()) line += QStringLiteral(" description=\"%1\"").arg(description);
  const QString value = node->text(QAccessible::Value);
  if (!value.isEmpty() && !node->state().passwordEdit) line += QStringLiteral(" value=\"%1\"").arg(value);
  std::printf("%s\n", qPrintable(line));
  for (int i = 0; i < node->childCount(); ++i) printTree(node->child(i), depth + 1);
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

// True when every pixel of the picture has the colour of the first: nothing was drawn on the
// window's background (an empty scene, a screen that failed to load its view).
bool allOneColour(const QImage& image) {
  const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
  if (pixels.isNull()) return true;
  const QRgb first = pixels.pixel(0, 0);
  for (int y = 0; y < pixels.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
    for (int x = 0; x < pixels.width(); ++x) {
      if (line[x] != first) return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qkl::chooseEventLoop();
  QApplication app(argc, argv);
  qkl::installAccessibility();
  // Every screen in the look the program gives its bars, as the running program shows it.
  qkl::initAppearance();
  auto queue = std::make_shared<qkl::QtMainQueue>();
  qkl::MainQueue::setCurrent(queue);
  QStringList arguments = app.arguments().mid(1);
  const bool printAccessibility = arguments.removeAll(QStringLiteral("--accessibility")) > 0;
  for (const QString& argument : arguments) {
    if (argument.startsWith(QLatin1Char('-'))) {
      std::fprintf(stderr, "usage: tour [--accessibility] [<output folder>] [<name filter>]\n");
      return argument == QLatin1String("--help") || argument == QLatin1String("-h") ? 0 : 2;
    }
  }
  const QString folder = arguments.size() > 0 ? arguments[0] : QStringLiteral("tour");
  const QString filter = arguments.size() > 1 ? arguments[1] : QString();
  if (!QDir().mkpath(folder)) {
    std::fprintf(stderr, "tour: cannot create %s\n", qPrintable(folder));
    return 1;
  }
  int written = 0;
  QStringList blank;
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
    if (printAccessibility) {
      std::printf("== %s\n", qPrintable(name));
      printTree(QAccessible::queryAccessibleInterface(&window), 0);
    }
    for (double scale : {1.0, 2.0}) {
      const QString path = QDir(folder).filePath(name + (scale > 1 ? "@2x.png" : ".png"));
      const QImage image = render(window, scale);
      if (scale == 1.0 && allOneColour(image)) {
        std::fprintf(stderr, "tour: %s draws nothing (its picture is all one colour)\n", qPrintable(name));
        blank.append(name);
      }
      if (!image.save(path)) {
        std::fprintf(stderr, "tour: cannot write %s\n", qPrintable(path));
        return 1;
      }
      std::printf("%s\n", qPrintable(path));
      ++written;
    }
    window.setRootViewController(nullptr);
    // Each entry's lines are out before the next starts: a fault then names its own entry.
    std::fflush(stdout);
  }
  qkl::MainQueue::setCurrent(nullptr);
  if (!blank.isEmpty()) {
    std::fprintf(stderr, "tour: %lld of the entries draw nothing: %s\n", static_cast<long long>(blank.size()),
                 qPrintable(blank.join(QStringLiteral(", "))));
    return 1;
  }
  if (written == 0) {
    std::fprintf(stderr, "tour: no entry matches \"%s\"\n", qPrintable(filter));
    return 1;
  }
  return 0;
}
