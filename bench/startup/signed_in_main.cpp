// The client started signed in, up to the first painted frame of its main tab bar: its peak
// memory is the signed-in main screen's. The start is a real one: the data folder holds what a
// sign-in left (a teacher with two roles: the login history, an unexpired cookie, the user's own
// store), and the client resumes that session as it does at any start.
//
//   startup_signed_in_main --seed DIR   writes that session into DIR (a separate run, not timed)
//   startup_signed_in_main DIR          starts on DIR, to the first frame
//   startup_signed_in_main              both, on a folder of its own that it removes after

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/AppDelegate.h"
#include "foundation/Clock.h"
#include "foundation/MainQueue.h"
#include "platform/UserDefaults.h"
#include "protocol/accounts/AccountsTypes.h"
#include "session/QKLCookie.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "shell/QKLGuideManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/QtMainQueue.h"
#include "ui/SanitizerDefaults.h"

#include "app/FirstFrameWatch.h"
#include "ui/EventLoop.h"

namespace {

constexpr const char* kVersion = "3.2.1.100";
constexpr int64_t kUserId = 1001;

// The client on `dir`, as the program makes it (no account library, no server to reach).
int runClient(const std::filesystem::path& dir, bool seed) {
  int status = 0;
  {
    auto defaults = std::make_shared<qkl::UserDefaults>(dir / "defaults.json");
    defaults->setString(kVersion, qkl::QKLGuideManager::kVersionKey);
    qkl::AppDelegate::Options options;
    options.environment.storage.libraryFolder = dir / "Library";
    options.environment.storage.userDefaults = defaults.get();
    options.environment.userDefaults = defaults;
    options.environment.serverAddresses = std::vector<std::string>{"http://127.0.0.1:9"};
    options.environment.makeAccountLibrary = [] { return nullptr; };
    options.dataFolder = dir;
    options.userDefaults = defaults;
    options.fullVersion = kVersion;
    qkl::AppDelegate delegate(std::move(options));
    delegate.didFinishLaunching();
    if (seed) {
      // What a sign-in keeps: the cookie, the login history, the user and its roles.
      ClientCore& core = delegate.core();
      auto cookie = std::make_shared<QKLCookie>();
      cookie->setUserId(kUserId);
      cookie->setToken("startup-benchmark");
      cookie->setExpiredDate(qkl::Clock::current().now() + std::chrono::hours(24 * 365));
      core.cookies().setCookie(cookie);
      core.login().setCookie(cookie);
      auto user = std::make_shared<QKLUserInfo>();
      user->setUserId(kUserId);
      user->setAccountId(kUserId);
      user->setRole(0);
      core.login().userloggedIn(user);
      core.profile().setLoginUser(user);
      core.profile().setRoleList(std::make_shared<QKLUserProfileManager::UserList>(QKLUserProfileManager::UserList{user, user}));
      core.login().loadUser();
      core.profile().saveUserInfo();
      // The stores have written it (each write reaches the file at once). The signed-out screen
      // this run showed is not torn down: the run ends here, as a killed client would.
      std::fflush(nullptr);
      ::_exit(0);
    } else {
      qkl::FirstFrameWatch watch(qkl::reportFirstFrameAndQuit);
      qApp->installEventFilter(&watch);
      status = QApplication::exec();
    }
  }
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  const bool seedOnly = argc == 3 && std::strcmp(argv[1], "--seed") == 0;
  const bool own = argc < 2;
  const std::filesystem::path dir =
      own ? std::filesystem::temp_directory_path() / ("qkl_startup_" + std::to_string(::getpid()))
          : std::filesystem::path(argv[argc - 1]);
  std::filesystem::create_directories(dir);
  if (own) {
    // The session is written by a run of its own, as a sign-in in an earlier run of the client.
    std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    std::string seedFlag = "--seed";
    std::string folder = dir.string();
    char* const childArgs[] = {self.data(), seedFlag.data(), folder.data(), nullptr};
    pid_t child = 0;
    int childStatus = 0;
    if (::posix_spawn(&child, self.c_str(), nullptr, nullptr, childArgs, environ) != 0 ||
        ::waitpid(child, &childStatus, 0) != child || !WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0) {
      std::fprintf(stderr, "startup_signed_in_main: the session could not be written\n");
      return 1;
    }
  }
  int status = 0;
  {
    qkl::chooseEventLoop();
    QApplication app(argc, argv);
    qkl::MainQueue::setCurrent(std::make_shared<qkl::QtMainQueue>());
    status = runClient(dir, seedOnly);
    qkl::MainQueue::setCurrent(nullptr);
  }
  if (own) {
    // The user defaults outlive the client here (a process-wide object still holds them) and
    // may be written once more while the folder goes: a failed pass is tried again, not thrown.
    std::error_code error;
    for (int pass = 0; pass < 3 && std::filesystem::exists(dir, error); ++pass) std::filesystem::remove_all(dir, error);
  }
  return status;
}
