// Unread counts against the development server: a push raises a count and clearing it reaches
// the server; a sync replaces the store only once answered; clearing asks the server whenever a
// record was not clear; the badge and the dots.

#include "ShellFixture.h"
#include "devserver/counts/PushService.h"
#include "platform/CurlHttpClient.h"
#include "platform/FakePushClient.h"
#include "platform/LinuxPushClient.h"
#include "shell/QKLPushManager.h"

namespace qkl::testing {
namespace {

using Fault = qkl::devserver::MessageServer::Fault;

class PushManagerTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    onMain([&] { manager_ = makeManager(fake_); });
  }
  void TearDown() override {
    onMain([&] {
      manager_.reset();
      linux_.reset();
    });
    push_.stop();
    ShellFixture::TearDown();
  }

  std::shared_ptr<QKLPushManager> makeManager(std::shared_ptr<qkl::PushClient> client) {
    QKLPushManager::Environment environment;
    environment.session = &session();
    environment.login = login_;
    environment.profile = profile_;
    environment.pushClient = std::move(client);
    environment.userDefaults = defaults_.get();
    environment.channel = "AppStore";
    return QKLPushManager::create(environment);
  }

  void sync() {
    onMain([&] { manager_->syncPush(); });
    ASSERT_TRUE(eventually([&] { return !manager_->isSyncing(); }));
  }

  // Main thread: the value of the first record of `key`.
  std::optional<std::string> storedValue(const std::string& key) {
    auto list = manager_->fetchUserCountWithKey(std::optional<std::string>(key));
    if (list && !list->empty()) return list->front()->value();
    return std::nullopt;
  }
  std::optional<std::string> valueOf(const std::string& key) {
    std::optional<std::string> value;
    onMain([&] { value = storedValue(key); });
    return value;
  }

  qkl::devserver::PushService push_{[this](int64_t userId, const nlohmann::json& count) {
    shell_.setCount(userId, count["key"].get<std::string>(), count.value("type", 2), count["value"].get<std::string>());
  }};
  std::shared_ptr<qkl::FakePushClient> fake_ = std::make_shared<qkl::FakePushClient>();
  std::shared_ptr<qkl::LinuxPushClient> linux_;
  std::shared_ptr<QKLPushManager> manager_;
};

TEST_F(PushManagerTest, APushRaisesACountAndClearingItReachesTheServer) {
  ASSERT_GT(push_.listen(), 0);
  std::vector<nlohmann::json> opened;
  std::vector<qkl::TabDotSource::Dots> dots;
  onMain([&] {
    linux_ = qkl::LinuxPushClient::create(std::make_shared<qkl::CurlHttpClient>(),
                                          "http://127.0.0.1:" + std::to_string(push_.port()));
    manager_ = makeManager(linux_);
    manager_->remoteNoticeTabbar().subscribeNext([&](const qkl::TabDotSource::Dots& models) { dots.push_back(models); });
    manager_->initPushWithLaunchOptions(nlohmann::json::object());
    manager_->registerPush();
  });
  ASSERT_TRUE(push_.waitForDevice(kTeacher, kWait));
  ASSERT_TRUE(eventually([&] { return shell_.clientIdOf(kTeacher).has_value(); })) << "the client id was reported";

  // The notification comes before anyone handles notifications: it waits, and still syncs.
  EXPECT_EQ(push_.sendToUser(kTeacher, {{"jumpUrl", "qkl://homework"}}, {{"key", "main.homework"}, {"value", "5"}}), 1u);
  ASSERT_TRUE(eventually([&] { return storedValue("main.homework") == std::optional<std::string>("5"); }));
  onMain([&] {
    manager_->setNotificationHandler([&](const nlohmann::json& payload) { opened.push_back(payload); });
    ASSERT_FALSE(dots.empty());
    EXPECT_EQ(dots.back()->at(0).count, 2) << "main.homework and main.classNotice show";
    EXPECT_EQ(linux_->applicationIconBadgeNumber(), 6);
  });
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0]["jumpUrl"], "qkl://homework");

  // A screen sends the key back on its area channel.
  onMain([&] { manager_->remoteNoticePluginFeed().sendKey(std::string("main.homework")); });
  EXPECT_EQ(valueOf("main.homework"), std::optional<std::string>("0"));
  ASSERT_TRUE(eventually([&] { return shell_.clearedKeys() == std::vector<std::string>{"main.homework"}; }));
  EXPECT_EQ(shell_.counts(kTeacher)["main.homework"]->value(), std::optional<std::string>("0"));
  onMain([&] {
    EXPECT_EQ(dots.back()->at(0).count, 1);
    EXPECT_EQ(linux_->applicationIconBadgeNumber(), 1);
  });
}

TEST_F(PushManagerTest, ASyncReplacesTheStoreOnlyOnceAnsweredAndAFailedOneKeepsEveryCount) {
  sync();
  ASSERT_EQ(valueOf("main.homework"), std::optional<std::string>("2"));

  server_->injectFault(Fault::delayed(std::chrono::milliseconds(300), "SyncCountReq"));
  onMain([&] {
    manager_->syncPush();
    manager_->updatePushDataWithUserCount(VQCount::initWithKey("main.behavior", 2, std::string("4"), std::nullopt, 0));
  });
  EXPECT_EQ(valueOf("main.homework"), std::optional<std::string>("2")) << "nothing is emptied before the reply";
  ASSERT_TRUE(eventually([&] { return !manager_->isSyncing(); }));
  EXPECT_EQ(valueOf("main.behavior"), std::optional<std::string>("4")) << "a count set meanwhile survives";

  shell_.setCount(kTeacher, "main.homework", 2, "9");
  server_->injectFault(Fault::of(qkl::devserver::MessageServer::FaultKind::kStatus502, "SyncCountReq"));
  sync();
  EXPECT_EQ(valueOf("main.homework"), std::optional<std::string>("2"));
  EXPECT_EQ(valueOf("main.classNotice"), std::optional<std::string>("1"));
  EXPECT_EQ(valueOf("main.behavior"), std::optional<std::string>("4"));
}

// A push that comes while a sync is out: that sync may have been answered before the push's
// count changed, so one more follows it (and only one, however many came meanwhile).
TEST_F(PushManagerTest, ASyncAskedForWhileOneIsOutFollowsIt) {
  sync();
  auto syncsSent = [&] {
    size_t n = 0;
    for (const auto& [name, id] : server_->received()) n += name.find("SyncCountReq") != std::string::npos;
    return n;
  };
  const size_t before = syncsSent();
  server_->injectFault(Fault::delayed(std::chrono::milliseconds(300), "SyncCountReq"));
  onMain([&] {
    manager_->syncPush();
    manager_->syncPush();
    manager_->syncPush();
  });
  shell_.setCount(kTeacher, "main.homework", 2, "7");
  ASSERT_TRUE(eventually([&] { return syncsSent() == before + 2; }));
  ASSERT_TRUE(eventually([&] { return !manager_->isSyncing(); }));
  EXPECT_EQ(valueOf("main.homework"), std::optional<std::string>("7"));
  EXPECT_EQ(syncsSent(), before + 2);
}

struct ClearCase {
  const char* name;
  std::vector<std::pair<int32_t, std::optional<std::string>>> records;  // type, value
  bool asksServer;
};

void PrintTo(const ClearCase& c, std::ostream* os) { *os << c.name; }

class PushClearTest : public PushManagerTest, public ::testing::WithParamInterface<ClearCase> {};

TEST_P(PushClearTest, ClearsLocallyAndAsksTheServerWhenSomeRecordWasNotClear) {
  const ClearCase& c = GetParam();
  bool completed = false;
  onMain([&] {
    if (!c.records.empty()) {
      manager_->updatePushDataWithUserCount(VQCount::initWithKey("main.homework", c.records[0].first, c.records[0].second, std::nullopt, 0));
      auto list = manager_->fetchUserCountWithKey(std::optional<std::string>("main.homework"));
      for (size_t i = 1; i < c.records.size(); ++i) {
        list->push_back(VQCount::initWithKey("main.homework", c.records[i].first, c.records[i].second, std::nullopt, 0));
      }
    }
    manager_->clearPushCountWithKey(std::string("main.homework"))
        .subscribe([](const bool&) {}, [](const qkl::Error&) {}, [&completed] { completed = true; });
  });
  ASSERT_TRUE(eventually([&] { return completed; }));
  EXPECT_EQ(!shell_.clearedKeys().empty(), c.asksServer);
  onMain([&] {
    auto list = manager_->fetchUserCountWithKey(std::optional<std::string>("main.homework"));
    if (!list) return;
    for (const auto& count : *list) {
      EXPECT_EQ(count->value(), count->type() == 2 ? std::optional<std::string>("0") : std::nullopt);
    }
  });
}

INSTANTIATE_TEST_SUITE_P(Cases, PushClearTest,
                         ::testing::Values(ClearCase{"alreadyZero", {{2, "0"}}, false},
                                           ClearCase{"oneOfTwoNotClear", {{2, "3"}, {2, "0"}}, true},
                                           ClearCase{"textNew", {{3, "new"}}, true},
                                           ClearCase{"presenceAbsent", {{1, std::nullopt}}, false},
                                           ClearCase{"noList", {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PushManagerTest, BadgeAndDotsCountWhatShows) {
  std::vector<qkl::TabDotSource::Dots> dots;
  int64_t badge = -1;
  onMain([&] {
    manager_->remoteNoticeTabbar().subscribeNext([&](const qkl::TabDotSource::Dots& models) { dots.push_back(models); });
    auto counts = std::make_shared<QKLCountList>(QKLCountList{
        VQCount::initWithKey("main.homework", 2, std::string("5"), std::nullopt, 0),
        VQCount::initWithKey("main.classNotice", 2, std::string("2"), std::nullopt, 0),
        VQCount::initWithKey("main.score", 2, std::string("-3"), std::nullopt, 0),
        VQCount::initWithKey("main.behavior", 1, std::string(""), std::nullopt, 0),
        VQCount::initWithKey("chat.groupChat", 2, std::string("8"), std::nullopt, 0),
        VQCount::initWithKey("lesson.new", 2, std::string("4"), std::nullopt, 0),
        VQCount::initWithKey("profile.feedbackReply", 3, std::string(""), std::nullopt, 0),
    });
    manager_->updatePushDataFromSessionList(counts);
    badge = manager_->calculateUnreadBadgeNumber();
  });
  EXPECT_EQ(badge, 4) << "a negative count lowers the sum; presence, chat and lesson add nothing";
  ASSERT_FALSE(dots.empty());
  const std::vector<std::pair<int64_t, double>> expected = {{0, 3}, {1, 0}, {2, 1}, {3, 0}};
  std::vector<std::pair<int64_t, double>> actual;
  for (const auto& dot : *dots.back()) actual.emplace_back(dot.tabIndex, dot.count);
  EXPECT_EQ(actual, expected);

  onMain([&] {
    manager_->updatePushDataFromSessionList(std::make_shared<QKLCountList>(
        QKLCountList{VQCount::initWithKey("main.homework", 2, std::string("-9"), std::nullopt, 0)}));
    badge = manager_->calculateUnreadBadgeNumber();
    auto visitor = std::make_shared<QKLUserInfo>(*profile_->loginUser());
    visitor->setRole(7);
    profile_->setLoginUser(visitor);
    manager_->noticeTabbarToUpdateRedDot();
  });
  EXPECT_EQ(badge, 0) << "2 - 3 - 9: the sum is clamped at 0, not each count skipped";
  EXPECT_EQ(dots.back()->at(0).tabIndex, -1);
  EXPECT_EQ(dots.back()->at(1).tabIndex, -1);
  EXPECT_EQ(dots.back()->at(2).tabIndex, 1);
  EXPECT_EQ(dots.back()->at(3).tabIndex, 2);
}

TEST_F(PushManagerTest, TotalNoticeCountMergesTheTwoNoticeKeys) {
  onMain([&] {
    EXPECT_EQ(manager_->totalNoticeCount(), nullptr);
    manager_->updatePushDataWithUserCount(VQCount::initWithKey("main.classNotice", 2, std::string("2"), std::string("班级"), 0));
    EXPECT_EQ(manager_->totalNoticeCount(), nullptr) << "a class notice of time 0 loses to the missing school notice";
    manager_->updatePushDataWithUserCount(VQCount::initWithKey("main.schoolNotice", 2, std::string("3"), std::string("学校"), 0));
    auto merged = manager_->totalNoticeCount();
    ASSERT_TRUE(merged);
    EXPECT_EQ(merged->content(), std::optional<std::string>("学校"));
    EXPECT_EQ(merged->value(), std::optional<std::string>("5"));
  });
}

TEST_F(PushManagerTest, ALocalRecordTakesThePlaceOfTheFirstAndAddsNoDot) {
  std::vector<qkl::TabDotSource::Dots> dots;
  std::vector<QKLCountListRef> lists;
  onMain([&] {
    manager_->remoteNoticeTabbar().subscribeNext([&](const qkl::TabDotSource::Dots& models) { dots.push_back(models); });
    manager_->remoteNoticePluginFeed().lists().subscribeNext([&](const QKLCountListRef& list) { lists.push_back(list); });
    manager_->updatePushDataWithUserCount(VQCount::initWithKey("main.homework", 2, std::string("0"), std::nullopt, 0));
    manager_->fakeRemoteNoticeWithUserCount(VQCount::initWithKey(
        "main.homework", 2, std::nullopt, std::string("数学作业：第五页\n\xE2\x80\xA2 第二题"), 1700000500));
    auto list = manager_->fetchUserCountWithKey(std::optional<std::string>("main.homework"));
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front()->content(), std::optional<std::string>("数学作业"));
    EXPECT_EQ(list->front()->value(), std::nullopt);
  });
  EXPECT_TRUE(dots.empty()) << "the tab dots are not recomputed";
  ASSERT_FALSE(lists.empty());
  EXPECT_EQ(lists.back()->front()->time(), 1700000500);
}

}  // namespace
}  // namespace qkl::testing
