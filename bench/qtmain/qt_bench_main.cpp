// The main() of the benchmark programs that draw with Qt.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "foundation/Log.h"
#include "ui/EventLoop.h"
#include "ui/SanitizerDefaults.h"

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The loop the client runs: ours and the peers alike.
  qkl::chooseEventLoop();
  QApplication app(argc, argv);
  // Screens made without their services (a picture loader, a session) log what they miss.
  qkl::resetLogging(spdlog::level::err);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
