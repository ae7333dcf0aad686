// The session cookie list in the login-info store, and resuming a stored session.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "foundation/Clock.h"
#include "storage/KeyValueStore.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"

namespace {

// The expiry lies an hour ahead, so a cookie made here counts as live for the whole test; a test
// that needs an expired one overwrites the date afterwards.
std::shared_ptr<QKLCookie> cookieOf(int64_t userId, const std::string& token = "t") {
  auto cookie = std::make_shared<QKLCookie>();
  cookie->setUserId(userId);
  cookie->setToken(token);
  cookie->setExpiredDate(qkl::Clock::current().now() + std::chrono::hours(1));
  return cookie;
}

std::vector<int64_t> userIds(const std::vector<std::shared_ptr<QKLCookie>>& cookies) {
  std::vector<int64_t> ids;
  for (const auto& cookie : cookies) ids.push_back(cookie->userId());
  return ids;
}

class CookieStorageTest : public ::testing::Test {
 protected:
  // Process id and test name together keep parallel runs out of each other's folder. The removal
  // comes first because an aborted run may have left a store behind under the same name.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("qkl_cookies_") + std::to_string(getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    store_ = KeyValueStore::openAt(dir_, "AppLoginInfoDB");
    ASSERT_TRUE(store_);
  }
  void TearDown() override {
    store_.reset();
    std::filesystem::remove_all(dir_);
  }
  // Each call builds a new storage over the same open store, so a second call stands in for a
  // restart: it knows only what an earlier storage wrote through.
  std::unique_ptr<QKLCookieStorage> open() {
    return std::make_unique<QKLCookieStorage>([store = store_] { return store; });
  }

  std::filesystem::path dir_;
  std::shared_ptr<KeyValueStore> store_;
};

TEST_F(CookieStorageTest, OneCookiePerUserNewestLastAndWrittenThrough) {
  auto storage = open();
  EXPECT_TRUE(storage->cookies().empty());
  storage->setCookie(cookieOf(7, "old"));
  storage->setCookie(cookieOf(9));
  auto copy = storage->cookies();
  // Storing user 7 again drops the old entry and appends the new one, so [7, 9] becomes [9, 7] and
  // not [7, 9, 7].
  storage->setCookie(cookieOf(7, "new"));
  EXPECT_EQ(userIds(storage->cookies()), (std::vector<int64_t>{9, 7}));
  EXPECT_EQ(userIds(copy), (std::vector<int64_t>{7, 9})) << "a copy does not follow later changes";

  auto reopened = open();
  EXPECT_EQ(userIds(reopened->cookies()), (std::vector<int64_t>{9, 7}));
  EXPECT_EQ(reopened->cookies().back()->token(), "new");

  reopened->deleteCookie(cookieOf(42));
  EXPECT_EQ(userIds(reopened->cookies()), (std::vector<int64_t>{9, 7}));
  // The argument is a newly built cookie, not the stored object, so deletion has to match by user
  // id.
  reopened->deleteCookie(cookieOf(9));
  EXPECT_EQ(userIds(open()->cookies()), std::vector<int64_t>{7});

  // The list is read at the first use: a first write keeps what was stored.
  open()->setCookie(cookieOf(11));
  EXPECT_EQ(userIds(open()->cookies()), (std::vector<int64_t>{7, 11}));
}

TEST_F(CookieStorageTest, AStoredListThatDoesNotDecodeStartsEmpty) {
  // A plain string under the list's own key must read as no cookies, not as a failure that reaches
  // the caller.
  store_->put(QKLCookieStorage::kCookiesKey, std::string("not a list"));
  EXPECT_TRUE(open()->cookies().empty());
}

TEST_F(CookieStorageTest, ResumesOnlyAnUnexpiredCookieOfTheLastUser) {
  auto storage = open();
  auto expired = cookieOf(9);
  expired->setExpiredDate(qkl::Clock::current().now() - std::chrono::seconds(1));
  storage->setCookie(cookieOf(7, "seven"));
  storage->setCookie(expired);
  // With no storage manager and no profile manager, resuming and cleaning must work from the
  // cookie storage alone.
  QKLLoginManager login(*storage, nullptr, nullptr);
  EXPECT_FALSE(login.hasLogin());
  EXPECT_FALSE(login.cookieLogin(9)) << "expired";
  EXPECT_FALSE(login.cookieLogin(8)) << "none stored";
  ASSERT_TRUE(login.cookieLogin(7));
  EXPECT_TRUE(login.hasLogin());
  EXPECT_EQ(login.cookie()->token(), "seven");

  // Clearing the user's data deletes the current cookie only.
  login.cleanUser();
  EXPECT_FALSE(login.hasLogin());
  EXPECT_EQ(userIds(storage->cookies()), std::vector<int64_t>{9});
}

}  // namespace
