/*
 * Builds a signed-in demo session in the process and hands it to the account screens as an
 * AccountServices. DemoAccountSession wires defaults, storage, profile, cookies and login together
 * in dependency order, with store openers that give back null. demoAccountSession() makes that
 * object on first use and keeps it, while demoAccountServices() copies raw pointers to its parts
 * into a fresh struct on each call. Screens made from separate calls therefore share one session
 * and its state.
 */
#ifndef QKL_TOOLS_TOUR_ACCOUNTTOURSERVICES_H_
#define QKL_TOOLS_TOUR_ACCOUNTTOURSERVICES_H_

#include <filesystem>
#include <memory>
#include <string>

#include "account/screens/AccountServices.h"
#include "config/QKLConfigManager.h"
#include "platform/UserDefaults.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

namespace qkl::tour {

// An empty tag or school is skipped rather than set to an empty string, so the field stays unset
// for users without one.
inline std::shared_ptr<QKLUserInfo> demoUser(int64_t accountId, int64_t userId, const std::string& name,
                                             const std::string& nick, int32_t role, const std::string& tag = "",
                                             const std::string& school = "") {
  auto user = std::make_shared<QKLUserInfo>();
  user->setAccountId(accountId);
  user->setUserId(userId);
  user->setAccountName(name);
  user->setNickName(nick);
  user->setRole(role);
  if (!tag.empty()) user->setTag(tag);
  if (!school.empty()) user->setSchoolName(school);
  return user;
}

// Session objects without stores or server, and the demo configuration's service number and
// name, alive for the whole tour: the demo teacher signed in, two accounts in the history.
struct DemoAccountSession {
  DemoAccountSession() {
    const auto folder = std::filesystem::temp_directory_path() / "qkl_tour_login";
    defaults = std::make_unique<UserDefaults>(folder / "defaults.json");
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder;
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    environment.userDefaults = defaults.get();
    environment.openStore = [](const std::filesystem::path&, const std::string&) { return nullptr; };
    storage = std::make_unique<QKLStorageManager>(environment);
    profile = std::make_unique<QKLUserProfileManager>(*storage);
    cookies = std::make_unique<QKLCookieStorage>([] { return nullptr; });
    login = std::make_unique<QKLLoginManager>(*cookies, storage.get(), profile.get());
    login->setLoginHistorys({demoUser(10001, 20001, "teacher_wang", "王老师", 1),
                             demoUser(10002, 20011, "parent_li", "李妈妈", 0)});
    // One account with three identities: account 10001 holds users 20001, 20002 and 20003 with
    // roles 1, 0 and 3.
    auto roles = std::make_shared<QKLUserProfileManager::UserList>(QKLUserProfileManager::UserList{
        demoUser(10001, 20001, "teacher_wang", "王老师", 1, "", "阳光实验小学"),
        demoUser(10001, 20002, "teacher_wang", "王老师", 0, "家长", "阳光实验小学"),
        demoUser(10001, 20003, "teacher_wang", "王主任", 3, "", "阳光实验小学")});
    profile->setRoleList(roles);
    // Passes the object that heads the role list, user 20001 with role 1, so the signed-in user is
    // one of the listed roles.
    profile->setLoginUser(roles->front());
  }
  // Declared in dependency order, so that destruction in reverse would drop login before the
  // profile, storage and cookies it was given.
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<QKLStorageManager> storage;
  std::unique_ptr<QKLUserProfileManager> profile;
  std::unique_ptr<QKLCookieStorage> cookies;
  std::unique_ptr<QKLLoginManager> login;
  QKLConfigManager config{nlohmann::json{{"AppName", "QKL"}, {"ServiceTel", "400-800-1234"}}};
};

inline DemoAccountSession& demoAccountSession() {
  // Allocated once and never deleted, so the raw pointers in AccountServices stay valid until the
  // process ends, even while other static objects are destroyed.
  static auto* session = new DemoAccountSession;
  return *session;
}

// The account screens' services over the demo session: nothing reaches a server.
inline AccountServices demoAccountServices() {
  DemoAccountSession& demo = demoAccountSession();
  AccountServices services;
  services.login = demo.login.get();
  services.cookies = demo.cookies.get();
  services.profile = demo.profile.get();
  services.storage = demo.storage.get();
  services.config = &demo.config;
  return services;
}

}  // namespace qkl::tour

#endif  // QKL_TOOLS_TOUR_ACCOUNTTOURSERVICES_H_
