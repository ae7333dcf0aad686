/*
 * Tests the splash screens from the server's list to the picture on disk and the decision whether
 * one may be shown. A development server supplies the list, a scripted loader holds downloads back
 * until the test answers them, and in-memory stores stand in for two users' databases. The manager
 * lives on the main thread, so the tests reach it through onMain and wait for network results
 * outside it. Time comes from now_, which starts at a fixed noon.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <fstream>

#include "devserver/shell/SplashService.h"
#include "integration/SessionFixture.h"
#include "shell/SplashScreenManager.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl {
namespace {

using ::testing::ElementsAre;

// Answers downloads when the test says so.
class ScriptedLoader : public SplashImageLoader {
 public:
  void download(const std::string& url, std::function<void(std::optional<std::string>)> done) override {
    urls.push_back(url);
    pending.push_back(std::move(done));
  }
  void answerAll(std::optional<std::string> bytes) {
    // The callbacks are moved out first, so one that starts another download adds to a fresh list
    // instead of growing the one being walked.
    auto answers = std::move(pending);
    pending.clear();
    for (auto& done : answers) done(bytes);
  }
  std::vector<std::string> urls;
  std::vector<std::function<void(std::optional<std::string>)>> pending;
};

// The picture address ends in the id, so the loader's list of addresses tells which splash was
// asked for.
std::shared_ptr<ZXSplashInfo> splash(int64_t id, int32_t freque, int64_t start, int64_t end) {
  auto info = std::make_shared<ZXSplashInfo>();
  info->setSplashId(id);
  info->setImgUrl("http://pictures.test/" + std::to_string(id));
  info->setShowTime(3);
  info->setFreque(freque);
  info->setStartTime(start);
  info->setEndTime(end);
  return info;
}

// Local noon of a fixed day, so that "yesterday 23:59" is a plain subtraction.
double noon() {
  std::tm tm{};
  // struct tm counts years from 1900 and months from 0, so 5 is June.
  tm.tm_year = 2026 - 1900;
  tm.tm_mon = 5;
  tm.tm_mday = 15;
  tm.tm_hour = 12;
  // A negative value lets mktime work out daylight saving for that day; a wrong fixed value could
  // move the result by an hour.
  tm.tm_isdst = -1;
  return static_cast<double>(std::mktime(&tm));
}

class SplashScreenManagerTest : public testing::SessionFixture {
 protected:
  void SetUp() override {
    SessionFixture::SetUp();
    server_->addService(service_.asService());
    onMain([&] {
      core_->storage().setUserDB(userA_);
      manager_ = std::make_unique<SplashScreenManager>(core_->session(), core_->storage(), dir_ / "SplashScreen",
                                                       loader_, [this] { return now_; });
    });
  }
  void TearDown() override {
    // The manager was built on the core's session and storage, so it goes before the base class
    // takes its own fixture down, and on the thread it was used on.
    onMain([&] { manager_.reset(); });
    SessionFixture::TearDown();
  }

  void storeList(const std::vector<std::shared_ptr<ZXSplashInfo>>& list) {
    onMain([&] { core_->storage().userDB()->put(SplashScreenManager::kSplashInfoListKey, list); });
  }
  // Marks a picture as ready and, if asked, as shown at a given time. The manager stamps showings
  // with its clock, so the clock is set to that time for one call and then put back.
  void ready(int64_t id, std::optional<double> shown) {
    onMain([&] {
      manager_->updateSplashScreenStatusWithId(id, true);
      if (shown) {
        double saved = now_;
        now_ = *shown;
        manager_->updateLatestShowTimeOfSplashScreenStatusInfoWithId(id);
        now_ = saved;
      }
    });
  }
  bool available(const std::shared_ptr<ZXSplashInfo>& info) {
    // Reading the answer after onMain relies on onMain returning only once the block has run.
    bool answer = false;
    onMain([&] { answer = manager_->isAvailable(*info); });
    return answer;
  }

  double now_ = noon();
  devserver::SplashService service_;
  std::shared_ptr<ScriptedLoader> loader_ = std::make_shared<ScriptedLoader>();
  std::shared_ptr<FakeKeyValueStore> userA_ = FakeKeyValueStore::create("userA");
  std::shared_ptr<FakeKeyValueStore> userB_ = FakeKeyValueStore::create("userB");
  std::unique_ptr<SplashScreenManager> manager_;
};

TEST_F(SplashScreenManagerTest, AvailabilityFollowsTimeWindowReadinessAndFrequency) {
  const auto now = static_cast<int64_t>(now_);
  // Both ends of the window are exclusive, so a splash that starts or ends exactly now is refused.
  // The daily rule goes by calendar day, not by 24 hours: 12 h and 60 s before noon is yesterday
  // 23:59, only half a day ago, yet it may show again, while three hours ago is still today.
  struct Case {
    const char* name;
    std::shared_ptr<ZXSplashInfo> info;
    bool isReady;
    std::optional<double> shown;
    bool expected;
  } cases[] = {
      {"every start", splash(1, 0, now - 10, now + 10), true, now_ - 60, true},
      {"not ready", splash(2, 0, now - 10, now + 10), false, std::nullopt, false},
      {"starts now", splash(3, 0, now, now + 10), true, std::nullopt, false},
      {"ends now", splash(4, 0, now - 10, now), true, std::nullopt, false},
      {"daily, shown yesterday 23:59", splash(5, 1, now - 86400, now + 10), true, now_ - 12 * 3600 - 60, true},
      {"daily, shown this morning", splash(6, 1, now - 86400, now + 10), true, now_ - 3 * 3600, false},
      {"once, never shown", splash(7, 2, now - 10, now + 10), true, std::nullopt, true},
      {"once, shown", splash(8, 2, now - 10, now + 10), true, now_ - 86400 * 30, false},
      {"unknown frequency", splash(9, 3, now - 10, now + 10), true, std::nullopt, false},
  };
  for (const Case& c : cases) {
    // A case that is not ready gets no status at all, so it also covers a splash the manager has
    // never recorded.
    if (c.isReady) ready(c.info->splashId(), c.shown);
    EXPECT_EQ(available(c.info), c.expected) << c.name;
  }
}

TEST_F(SplashScreenManagerTest, FetchStoresTheListAndDownloadsEveryPictureIntoItsFile) {
  ASSERT_TRUE(signIn("teacher_wang", "demo123").completed);
  // Set again after signing in, so that the fetched list goes into the store examined at the end.
  onMain([&] { core_->storage().setUserDB(userA_); });
  const auto now = static_cast<int64_t>(now_);
  service_.setList({splash(1, 0, now - 10, now + 10), splash(2, 3, now - 10, now + 10)});
  std::promise<bool> done;
  onMain([&] {
    // Error and completion both fulfil the promise, so a failed fetch ends the wait with false
    // instead of blocking.
    manager_->fectchSplashScreenInfo().subscribe([](const bool&) {}, [&](const Error&) { done.set_value(false); },
                                                 [&] { done.set_value(true); });
  });
  ASSERT_TRUE(done.get_future().get());
  EXPECT_THAT(loader_->urls, ElementsAre("http://pictures.test/1", "http://pictures.test/2"));
  // The pictures were asked for during the fetch, but nothing is ready until this answer arrives.
  onMain([&] { loader_->answerAll(std::string("PNG")); });

  std::shared_ptr<ZXSplashInfo> current;
  std::optional<std::filesystem::path> picture;
  onMain([&] {
    current = manager_->getCurrentSplashInfo();
    picture = manager_->getCurrentSplashLocalImage();
  });
  ASSERT_TRUE(current);
  // Splash 2 has its picture too, but its frequency of 3 is unknown, so only splash 1 can be
  // current.
  EXPECT_EQ(current->splashId(), 1);
  ASSERT_TRUE(picture);
  EXPECT_EQ(picture->filename(), "splash_1");

  // The catch-up skips ready pictures and frequencies it does not know.
  loader_->urls.clear();
  onMain([&] { manager_->updateSplashImage(); });
  EXPECT_TRUE(loader_->urls.empty());

  // An empty list removes both stored lists.
  service_.setList({});
  std::promise<void> emptied;
  onMain([&] {
    manager_->fectchSplashScreenInfo().subscribe([](const bool&) {}, [&](const Error&) { emptied.set_value(); },
                                                 [&] { emptied.set_value(); });
  });
  emptied.get_future().get();
  onMain([&] {
    EXPECT_FALSE(userA_->getData(SplashScreenManager::kSplashInfoListKey));
    EXPECT_FALSE(userA_->getData(SplashScreenManager::kStatusInfoListKey));
  });
}

TEST_F(SplashScreenManagerTest, AFailedDownloadLeavesTheSplashUnavailableAndIsTriedAgain) {
  const auto now = static_cast<int64_t>(now_);
  storeList({splash(1, 0, now - 10, now + 10)});
  onMain([&] {
    manager_->updateSplashImage();
    // An empty answer stands for a failed download; no ready mark may be left, or the next update
    // would skip the picture.
    loader_->answerAll(std::nullopt);
  });
  // A newly built splash with the same id is enough, since its status is looked up by id.
  EXPECT_FALSE(available(splash(1, 0, now - 10, now + 10)));
  onMain([&] { manager_->updateSplashImage(); });
  EXPECT_EQ(loader_->urls.size(), 2u);
}

TEST_F(SplashScreenManagerTest, StatusesStayWithTheUserWhoseStoreTheyCameFrom) {
  const auto now = static_cast<int64_t>(now_);
  storeList({splash(1, 0, now - 10, now + 10)});
  onMain([&] {
    manager_->updateSplashImage();                   // started for user A
    core_->storage().setUserDB(userB_);               // user B signs in before it ends
    // The answer comes when B's store is already current, but the ready mark belongs to A, for
    // whom the download began.
    loader_->answerAll(std::string("PNG"));
    manager_->updateLatestShowTimeOfSplashScreenStatusInfoWithId(9);  // B's own status
  });
  onMain([&] {
    auto statusesOf = [](const std::shared_ptr<FakeKeyValueStore>& store) {
      std::vector<int64_t> ids;
      // A store without the key gives an empty list, so a missing status shows up as a failed
      // comparison.
      if (auto value = store->getValue(SplashScreenManager::kStatusInfoListKey)) {
        for (const auto& info : SplashScreenStatusInfo::listFromArchive(*value)) ids.push_back(info.splashId);
      }
      return ids;
    };
    EXPECT_THAT(statusesOf(userA_), ElementsAre(1));
    EXPECT_THAT(statusesOf(userB_), ElementsAre(9));
  });
}

}  // namespace
}  // namespace qkl
