// The login history, resuming the last session, and the load and clean steps of the login
// manager over real stores in a temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/Clock.h"
#include "platform/UserDefaults.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

namespace {

// Account and user id are separate because one account can have several users: the history is
// keyed by account, cookies and the user store by user id. An empty mobile number leaves that
// field unset.
std::shared_ptr<QKLUserInfo> userOf(int64_t accountId, int64_t userId, const std::string& name,
                                    const std::string& mobile = "") {
  auto user = std::make_shared<QKLUserInfo>();
  user->setAccountId(accountId);
  user->setUserId(userId);
  user->setAccountName(name);
  if (!mobile.empty()) user->setMobilePhone(mobile);
  return user;
}

std::vector<std::string> names(const QKLLoginManager::History& history) {
  std::vector<std::string> out;
  for (const auto& user : history) out.push_back(user->accountName().value_or(""));
  return out;
}

class LoginManagerTest : public ::testing::Test {
 protected:
  // The fake clock is installed before the managers are built, so no manager ever reads the real
  // time.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_login_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    defaults_ = std::make_unique<qkl::UserDefaults>(dir_ / "defaults.json");
    qkl::Clock::setCurrent(&clock_);
    open();
  }
  // The managers go first, while their clock and folder still exist. The global clock pointer must
  // then be cleared, because the fake clock dies with the fixture.
  void TearDown() override {
    close();
    qkl::Clock::setCurrent(nullptr);
    std::filesystem::remove_all(dir_);
  }

  // Builds the managers from the bottom up; after close() it plays the part of an app restart on
  // the same folder. The user defaults are not rebuilt, so they live through such a restart. The
  // cookie storage gets the storage manager as a raw pointer and must not outlive it.
  void open() {
    QKLStorageManager::Environment environment;
    environment.libraryFolder = dir_;
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    environment.userDefaults = defaults_.get();
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    cookies_ = std::make_unique<QKLCookieStorage>([storage = storage_.get()] { return storage->loginInfoDB(); });
    login_ = std::make_unique<QKLLoginManager>(*cookies_, storage_.get(), profile_.get());
  }
  // Releases in the reverse order of open(), since the login manager was built on the other three
  // and the cookie storage reaches into the storage manager.
  void close() {
    login_.reset();
    cookies_.reset();
    profile_.reset();
    storage_.reset();
  }

  // Only stores the cookie; a test that wants it as the current session passes the returned object
  // to the login manager as well.
  std::shared_ptr<QKLCookie> storeCookie(int64_t userId, qkl::Clock::TimePoint expires) {
    auto cookie = std::make_shared<QKLCookie>();
    cookie->setUserId(userId);
    cookie->setToken("t" + std::to_string(userId));
    cookie->setExpiredDate(expires);
    cookies_->setCookie(cookie);
    return cookie;
  }

  std::filesystem::path dir_;
  qkl::FakeClock clock_;
  std::unique_ptr<qkl::UserDefaults> defaults_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<QKLCookieStorage> cookies_;
  std::unique_ptr<QKLLoginManager> login_;
};

TEST_F(LoginManagerTest, HistoryKeepsOneEntryPerAccountNewestFirstAndIsStored) {
  EXPECT_EQ(login_->lastLoginUser(), nullptr);
  // A null user must add nothing: the list checked below holds just the two named entries.
  login_->userloggedIn(nullptr);
  login_->userloggedIn(userOf(1, 11, "wang"));
  EXPECT_EQ(login_->lastLoginUser()->accountName(), "wang");
  login_->userloggedIn(userOf(2, 21, "li"));
  // User 12 belongs to account 1 like user 11, so the older entry is replaced and the new one
  // moves to the front: [li, wang] becomes [wang-parent, li].
  login_->userloggedIn(userOf(1, 12, "wang-parent"));  // another role of account 1
  EXPECT_EQ(names(login_->loginHistorys()), (std::vector<std::string>{"wang-parent", "li"}));

  close();
  open();
  EXPECT_EQ(names(login_->loginHistorys()), (std::vector<std::string>{"wang-parent", "li"}));
  EXPECT_EQ(login_->lastLoginUser()->userId(), 12);

  // The history is read at its first use: a sign-in first keeps the stored entries.
  close();
  open();
  login_->userloggedIn(userOf(3, 31, "zhao"));
  EXPECT_EQ(names(login_->loginHistorys()), (std::vector<std::string>{"zhao", "wang-parent", "li"}));
}

TEST_F(LoginManagerTest, RemovalsTakeEveryMatchingEntry) {
  // Entries a and c share a mobile number with b between them, so a removal that stopped at the
  // first match, or skipped one while erasing, would leave more than b.
  login_->setLoginHistorys({userOf(1, 11, "a", "13800000001"), userOf(2, 21, "b", "13800000002"),
                            userOf(3, 31, "c", "13800000001")});
  login_->removeHistoryByMobile("13800000001");
  EXPECT_EQ(names(login_->loginHistorys()), std::vector<std::string>{"b"});
  // None of these users has a custom id set, so an unset id must not count as a match.
  login_->removeHistoryByCustomId("nobody");
  EXPECT_EQ(names(login_->loginHistorys()), std::vector<std::string>{"b"});
  close();
  open();
  EXPECT_EQ(names(login_->loginHistorys()), std::vector<std::string>{"b"});
}

TEST_F(LoginManagerTest, ResumesOnlyTheLastUsersCookieThatExpiresAfterNow) {
  EXPECT_FALSE(login_->resumeLastSession()) << "no history";
  login_->userloggedIn(userOf(1, 11, "wang"));
  // The fake clock gives the same moment here and inside the resume, which makes the expiry
  // exactly equal to now and tests the boundary itself.
  storeCookie(11, clock_.now());
  EXPECT_FALSE(login_->resumeLastSession()) << "an expiry equal to now counts as expired";
  EXPECT_EQ(login_->cookie(), nullptr);
  EXPECT_EQ(cookies_->cookies().size(), 1u) << "an expired cookie stays stored";

  // One second past now is enough. This cookie replaces the expired one, as the storage keeps one
  // per user.
  storeCookie(11, clock_.now() + std::chrono::seconds(1));
  ASSERT_TRUE(login_->resumeLastSession());
  EXPECT_TRUE(login_->hasLogin());
  EXPECT_EQ(login_->cookie()->userId(), 11);
}

TEST_F(LoginManagerTest, ACookieOfUserZeroIsNoSignIn) {
  // No user id is set on this cookie, so holding a cookie object is not enough to count as signed
  // in.
  auto cookie = std::make_shared<QKLCookie>();
  login_->setCookie(cookie);
  EXPECT_FALSE(login_->hasLogin());
  cookie = std::make_shared<QKLCookie>();
  cookie->setUserId(5);
  login_->setCookie(cookie);
  EXPECT_TRUE(login_->hasLogin());
  login_->setCookie(nullptr);
  EXPECT_FALSE(login_->hasLogin());
}

// Loading works in two directions. When the profile already has a login user, as after a fresh
// sign-in, that user is saved to the user's store; when it has none, as after a restart, the user
// is read back from there.
TEST_F(LoginManagerTest, LoadSavesAFreshLoginUserAndRestoresOneAtStartUp) {
  auto teacher = userOf(1, 11, "wang");
  login_->setCookie(storeCookie(11, clock_.now() + std::chrono::hours(1)));
  profile_->setLoginUser(teacher);
  login_->loadUser();
  ASSERT_TRUE(storage_->userDB());
  // The store is named after user id 11, not account id 1, so two users of one account get
  // separate stores.
  EXPECT_EQ(storage_->userDB()->name(), "11");

  close();
  open();
  // Resuming looks up the last user in the history, and the first half never added one. The cookie
  // needs no such step, as it was stored before the restart.
  login_->userloggedIn(teacher);
  ASSERT_TRUE(login_->resumeLastSession());
  // Resuming restores the cookie only; the user is still missing until loadUser() runs.
  ASSERT_EQ(profile_->loginUser(), nullptr);
  login_->loadUser();
  ASSERT_TRUE(profile_->loginUser()) << "restored from the user store";
  EXPECT_EQ(profile_->loginUser()->accountName(), "wang");
}

TEST_F(LoginManagerTest, CleanEndsTheSessionWhateverTheValueAndKeepsTheHistory) {
  // The second round starts from what the first cleaning left, so it also shows that a user can
  // sign in again after a clean.
  for (bool value : {false, true}) {
    SCOPED_TRACE(value);
    login_->userloggedIn(userOf(1, 11, "wang"));
    login_->setCookie(storeCookie(11, clock_.now() + std::chrono::hours(1)));
    profile_->setLoginUser(login_->lastLoginUser());
    login_->loadUser();

    login_->cleanUser(value);
    EXPECT_FALSE(login_->hasLogin());
    EXPECT_EQ(login_->cookie(), nullptr);
    EXPECT_TRUE(cookies_->cookies().empty());
    EXPECT_EQ(storage_->userDB(), nullptr);
    EXPECT_EQ(profile_->loginUser(), nullptr);
    // The history entry must outlive the clean, since the last user is what a later resume starts
    // from.
    ASSERT_TRUE(login_->lastLoginUser());
    EXPECT_EQ(login_->lastLoginUser()->accountName(), "wang");
  }
}

}  // namespace
