// Tour entries of sign-in: the login screen with a history of two accounts, the picture-code
// dialog over it, and the role switch of the demo teacher.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <filesystem>
#include <memory>

#include "TourRegistry.h"
#include "account/QKLLoginViewModel.h"
#include "account/QKLRoleSelectedViewModel.h"
#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/VerCodeController.h"
#include "platform/UserDefaults.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/NavigationController.h"

namespace qkl::tour {
namespace {

std::shared_ptr<QKLUserInfo> demoUser(int64_t accountId, int64_t userId, const std::string& name,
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

// Session objects without stores, alive for the whole tour.
struct DemoSession {
  DemoSession() {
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
    auto roles = std::make_shared<QKLUserProfileManager::UserList>(QKLUserProfileManager::UserList{
        demoUser(10001, 20001, "teacher_wang", "王老师", 1, "", "阳光实验小学"),
        demoUser(10001, 20002, "teacher_wang", "王老师", 0, "家长", "阳光实验小学"),
        demoUser(10001, 20003, "teacher_wang", "王主任", 3, "", "阳光实验小学")});
    profile->setRoleList(roles);
    profile->setLoginUser(roles->front());
  }
  std::unique_ptr<UserDefaults> defaults;
  std::unique_ptr<QKLStorageManager> storage;
  std::unique_ptr<QKLUserProfileManager> profile;
  std::unique_ptr<QKLCookieStorage> cookies;
  std::unique_ptr<QKLLoginManager> login;
};

DemoSession& demo() {
  static auto* session = new DemoSession;
  return *session;
}

std::shared_ptr<QKLLoginController> loginScreen() {
  QKLLoginViewModel::Services services;
  services.login = demo().login.get();
  services.profile = demo().profile.get();
  services.storage = demo().storage.get();
  return std::make_shared<QKLLoginController>(nullptr, std::make_shared<QKLLoginViewModel>(services));
}

// Four digits on a speckled ground, as the account service draws them.
std::string demoPicture() {
  QImage image(120, 44, QImage::Format_RGB32);
  image.fill(QColor(0xf0, 0xf4, 0xe8));
  QPainter painter(&image);
  painter.setPen(QColor(0x9a, 0xb0, 0xc8));
  for (int i = 0; i < 12; ++i) painter.drawLine((i * 37) % 120, 0, (i * 53) % 120, 44);
  QFont font = painter.font();
  font.setPixelSize(28);
  font.setBold(true);
  painter.setFont(font);
  painter.setPen(QColor(0x33, 0x55, 0x88));
  painter.drawText(image.rect(), Qt::AlignCenter, "4 7 1 9");
  painter.end();
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return bytes.toStdString();
}

QKL_TOUR_ENTRY("login_screen", [] { return TourScene{std::make_shared<NavigationController>(loginScreen()), {}}; });

QKL_TOUR_ENTRY("login_picture_code", [] {
  return TourScene{std::make_shared<NavigationController>(loginScreen()), [](ViewController& root) {
                     auto dialog = std::make_shared<VerCodeController>();
                     auto nav = std::make_shared<NavigationController>(dialog);
                     root.presentViewController(nav, false);
                     dialog->setPicture(demoPicture());
                     dialog->setSession("demo");
                   }};
});

QKL_TOUR_ENTRY("login_role_switch", [] {
  QKLRoleSelectedViewModel::Services services;
  services.login = demo().login.get();
  services.profile = demo().profile.get();
  auto roles = std::make_shared<QKLRoleSelectedViewController>(std::make_shared<QKLRoleSelectedViewModel>(services));
  return TourScene{std::make_shared<NavigationController>(roles), {}};
});

}  // namespace
}  // namespace qkl::tour
