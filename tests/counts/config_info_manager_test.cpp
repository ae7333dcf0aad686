// The configuration update check against the development server: the sets the server names are
// refetched and their times stored; a refetch's time lands in the store of the role it was for;
// the configuration fetches complete; the refetches end with the manager.

#include <chrono>
#include <thread>

#include "ShellFixture.h"
#include "foundation/Channel.h"
#include "foundation/Subject.h"
#include "shell/QKLConfigInfoManager.h"
#include "storage/KeyValueStore.h"

namespace qkl::testing {
namespace {

class ConfigInfoManagerTest : public ShellFixture {
 protected:
  void SetUp() override {
    ShellFixture::SetUp();
    for (size_t type = 0; type < 6; ++type) {
      environment_.fetches[type] = [this, type] {
        ++fetched_[type];
        return results_[type].signal();
      };
    }
    environment_.session = &session();
    environment_.login = login_;
    environment_.profile = profile_;
    environment_.storage = storage_;
    onMain([&] { manager_ = std::make_unique<QKLConfigInfoManager>(environment_); });
  }
  void TearDown() override {
    onMain([&] { manager_.reset(); });
    ShellFixture::TearDown();
  }

  std::optional<int64_t> stored(const char* key) {
    std::optional<int64_t> value;
    onMain([&] {
      if (auto store = storage_->userDB()) value = store->get<int64_t>(key);
    });
    return value;
  }

  QKLConfigInfoManager::Environment environment_;
  std::array<qkl::ReplaySubject<bool>, 6> results_;
  std::array<int, 6> fetched_{};
  std::unique_ptr<QKLConfigInfoManager> manager_;
};

TEST_F(ConfigInfoManagerTest, TheNamedSetsAreRefetchedAndTheirTimesStored) {
  shell_.setConfigTime(0, 0);
  shell_.setConfigTime(3, 0);
  shell_.setConfigTime(4, 0);
  results_[2].sendCompleted();
  results_[5].sendCompleted();
  results_[1].sendError(qkl::Error{"test", 1, "down", {}});
  onMain([&] { manager_->refresh(); });
  ASSERT_TRUE(eventually([&] { return fetched_[1] == 1 && fetched_[2] == 1 && fetched_[5] == 1; }));
  EXPECT_EQ(fetched_[3], 0);
  EXPECT_EQ(stored("ConfigType_UpdateBehavior"), 1700000000);
  EXPECT_EQ(stored("ConfigType_UpdateReceiverList"), 1700000000);
  EXPECT_EQ(stored("ConfigType_UpdateClasInfo"), 0) << "a failed refetch stores 0";
  EXPECT_EQ(stored("ConfigType_UpdateScore"), std::nullopt);
}

// The configurations served were the previous role's: a switch drops them before the new check.
TEST_F(ConfigInfoManagerTest, ARoleSwitchDropsThePreviousRolesConfigurations) {
  qkl::Channel<std::optional<bool>> roleSwitch;
  onMain([&] {
    manager_.reset();
    environment_.roleSwitch = &roleSwitch;
    manager_ = std::make_unique<QKLConfigInfoManager>(environment_);
    profile_->setBehaviourConfig(std::make_shared<QKLUserProfileManager::BehaviourConfig>());
    profile_->setScoreConfig(std::make_shared<QKLUserProfileManager::ScoreConfig>());
    manager_->restorePerformanceConfig();
    manager_->restoreScoreConfig();
    profile_->setBehaviourConfig(nullptr);  // the new role's are not fetched yet
    profile_->setScoreConfig(nullptr);
  });
  bool before = false;
  bool after = true;
  onMain([&] {
    before = manager_->behaviourConfig() && manager_->scoreConfig();
    roleSwitch.leadingTerminal().sendNext(true);
    after = manager_->behaviourConfig() || manager_->scoreConfig();
  });
  EXPECT_TRUE(before);
  EXPECT_FALSE(after);
}

TEST_F(ConfigInfoManagerTest, ACheckAnsweredAfterTheRoleLeftRefetchesNothing) {
  onMain([&] {
    manager_->refresh();
    storage_->loadUserDB("20002");  // a role switch before the answer
  });
  // The same check answered while the role is still signed in refetches; the one sent before the
  // switch, answered first, does not.
  onMain([&] { manager_->refresh(); });
  ASSERT_TRUE(eventually([&] { return fetched_[2] == 1; }));
  onMain([&] {
    manager_->refresh();
    login_->cleanUser();  // signed out before the answer
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(fetched_[2], 1);
}

TEST_F(ConfigInfoManagerTest, ARefetchStoresItsTimeForTheRoleItWasFor) {
  qkl::Subject<bool> slow;
  environment_.fetches[2] = [&] { return slow.signal(); };
  onMain([&] {
    manager_ = std::make_unique<QKLConfigInfoManager>(environment_);
    manager_->refreshConfig(2, 1800);
    storage_->loadUserDB("20002");  // a role switch while the refetch runs
    slow.sendCompleted();
  });
  EXPECT_EQ(stored("ConfigType_UpdateBehavior"), std::nullopt) << "the new role's store is untouched";
  onMain([&] { storage_->loadUserDB(std::to_string(kTeacher)); });
  EXPECT_EQ(stored("ConfigType_UpdateBehavior"), std::nullopt) << "the old role checks that set again";
}

TEST_F(ConfigInfoManagerTest, DestroyingTheManagerEndsTheRefetchesItStarted) {
  auto running = std::make_shared<int>(0);
  auto pending = std::make_shared<std::vector<qkl::Subscriber<bool>>>();  // replies never sent
  environment_.fetches[1] = [running, pending] {
    return qkl::Signal<bool>::create([running, pending](const qkl::Subscriber<bool>& subscriber) {
      ++*running;
      pending->push_back(subscriber);
      return qkl::Disposable([running] { --*running; });
    });
  };
  onMain([&] {
    manager_ = std::make_unique<QKLConfigInfoManager>(environment_);
    manager_->refreshConfig(1, 1800);
    EXPECT_EQ(*running, 1);
    manager_.reset();
    EXPECT_EQ(*running, 0) << "a reply still on its way finds nobody to reach";
  });
}

TEST_F(ConfigInfoManagerTest, TheBehaviourAndScoreFetchesSendOneValueAndComplete) {
  int values = 0;
  int completions = 0;
  onMain([&] {
    manager_->fetchBehaviourConfig().subscribe([&](const auto&) { ++values; }, [](const qkl::Error&) {},
                                               [&] { ++completions; });
    manager_->fetchScoreConfig().subscribe([&](const auto&) { ++values; }, [](const qkl::Error&) {},
                                           [&] { ++completions; });
    results_[2].sendCompleted();
    results_[3].sendCompleted();
  });
  EXPECT_EQ(fetched_[2], 1);
  EXPECT_EQ(fetched_[3], 1);
  EXPECT_EQ(values, 2);
  EXPECT_EQ(completions, 2);
}

}  // namespace
}  // namespace qkl::testing
