// qkl: the school-home client's window. See AppOptions.h for the command line.

#include <QApplication>
#include <cstdio>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "app/AppOptions.h"
#include "app/FirstFrameWatch.h"
#include "app/LazyAudioOutput.h"
#include "app/LazyXmppStream.h"
#include "app/WebSetup.h"
#include "foundation/MainQueue.h"
#include "platform/DataFolder.h"
#include "ui/Accessibility.h"
#include "ui/EventLoop.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"
#include "ui/Window.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + 1, argv + argc);
  std::string error;
  std::optional<qkl::AppOptions> options = qkl::AppOptions::parse(arguments, &error);
  if (!options) {
    std::fprintf(stderr, "qkl: %s\nusage: qkl [--server URL]... [--data-dir DIR] [qkl://LINK]\n", error.c_str());
    return 2;
  }
  // Before anything below asks where the data folder is: the stores' and the defaults' paths
  // are fixed when their settings are made.
  if (options->dataDir) qkl::setDataFolder(*options->dataDir);
  qkl::prepareWebEngine();
  qkl::chooseEventLoop();
  QApplication app(argc, argv);
  qkl::installAccessibility();
  auto queue = std::make_shared<qkl::QtMainQueue>();
  qkl::MainQueue::setCurrent(queue);
  int status = 0;
  {
    qkl::AppDelegate::Options delegateOptions;
    if (!options->servers.empty()) delegateOptions.environment.serverAddresses = options->servers;
    if (options->dataDir) delegateOptions.dataFolder = *options->dataDir;
    delegateOptions.environment.makeAudioOutput = [] { return std::make_shared<qkl::LazyAudioOutput>(); };
    delegateOptions.environment.openXmppStream = qkl::LazyXmppStream::factory();
    qkl::AppDelegate delegate(std::move(delegateOptions));
    if (!delegate.didFinishLaunching()) return 1;
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [&delegate] { delegate.applicationWillTerminate(); });
    if (options->link) delegate.openURLFromBrowser(*options->link);
    // Installed after the delegate's own watch, so it runs first: the work the delegate leaves
    // until after the first frame is not counted in the report.
    qkl::FirstFrameWatch watch(qkl::reportFirstFrameAndQuit);
    if (options->exitAfterFirstFrame) qApp->installEventFilter(&watch);
    status = QApplication::exec();
  }
  qkl::MainQueue::setCurrent(nullptr);
  return status;
}
