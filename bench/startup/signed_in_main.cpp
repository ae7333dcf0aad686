// The client started signed in (a stored session of a teacher with two roles), up to the first
// painted frame of its main tab bar: its peak memory is the signed-in main screen's.

#include <unistd.h>

#include <QApplication>
#include <filesystem>

#include "app/AppDelegate.h"
#include "foundation/MainQueue.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLCookie.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLGuideManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"

#include "app/FirstFrameWatch.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  qkl::MainQueue::setCurrent(std::make_shared<qkl::QtMainQueue>());
  const auto dir = std::filesystem::temp_directory_path() / ("qkl_startup_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  int status = 0;
  {
    auto defaults = std::make_shared<qkl::UserDefaults>(dir / "defaults.json");
    defaults->setString("3.2.1.100", qkl::QKLGuideManager::kVersionKey);
    qkl::AppDelegate::Options options;
    options.environment.storage.libraryFolder = dir / "Library";
    options.environment.storage.userDefaults = defaults.get();
    options.environment.userDefaults = defaults;
    options.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:9"};
    options.environment.makeAccountLibrary = [] { return nullptr; };
    options.dataFolder = dir;
    options.userDefaults = defaults;
    options.fullVersion = "3.2.1.100";
    qkl::AppDelegate delegate(std::move(options));
    delegate.didFinishLaunching();
    auto cookie = std::make_shared<QKLCookie>();
    cookie->setUserId(1001);
    delegate.core().login().setCookie(cookie);
    auto user = std::make_shared<QKLUserInfo>();
    user->setRole(0);
    delegate.core().profile().setLoginUser(user);
    delegate.core().profile().setRoleList(std::make_shared<QKLUserProfileManager::UserList>(
        QKLUserProfileManager::UserList{user, user}));
    delegate.core().login().exchangeUI().sendNext(true);
    qkl::FirstFrameWatch watch(qkl::reportFirstFrameAndQuit);
    app.installEventFilter(&watch);
    status = QApplication::exec();
  }
  qkl::MainQueue::setCurrent(nullptr);
  // The user defaults outlive the client here (a process-wide object still holds them) and
  // may be written once more while the folder goes: a failed pass is tried again, not thrown.
  std::error_code error;
  for (int pass = 0; pass < 3 && std::filesystem::exists(dir, error); ++pass) std::filesystem::remove_all(dir, error);
  return status;
}
