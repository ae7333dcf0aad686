#ifndef QKL_TESTS_UI_UITESTSUPPORT_H_
#define QKL_TESTS_UI_UITESTSUPPORT_H_

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "ui/ViewController.h"
#include "ui/Window.h"

// Fontconfig keeps its caches for the life of the process, and PulseAudio the context of a
// sound server it could not reach; the leak checker of the sanitizer build is told so. Inline:
// every test file of a folder's program includes this header, and the program keeps one copy.
extern "C" inline __attribute__((used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libpulse.so\n";
}

namespace qkl::test {

// The one application object of a test program, offscreen unless a platform is chosen.
inline QApplication& application() {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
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
