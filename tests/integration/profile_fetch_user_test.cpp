// Class-list and configuration replies belong to the user they were fetched for: one that arrives
// after a role switch or a sign-out never lands in the next user's store or profile, and one that
// arrives after the client core is gone touches nothing of it.

#include <thread>

#include "SessionFixture.h"
#include "session/QKLProfileFetches.h"
#include "shell/QKLConfigInfoManager.h"
#include "storage/KeyValueStore.h"

namespace qkl::testing {
namespace {

using Fault = qkl::devserver::MessageServer::Fault;

struct UserChange {
  const char* name;
  // Run on the main thread while the replies are on their way.
  void (*change)(QKLStorageManager& storage);
  // The user store open when the replies arrive, if any.
  const char* nextUser;
};

class ProfileFetchUserTest : public SessionFixture, public ::testing::WithParamInterface<UserChange> {};

TEST_P(ProfileFetchUserTest, ALateReplyIsDroppedNotWrittenIntoTheNextUsersStore) {
  const UserChange& c = GetParam();
  Outcome outcome = signIn("teacher_wang", "demo123");
  ASSERT_TRUE(outcome.completed);
  onMain([&] { storage_->loadUserDB("20001"); });
  for (const char* name : {"GetClassListReq", "GetPerformanceReportConfigReq", "GetExamConfigReq"}) {
    server_->injectFault(Fault::delayed(std::chrono::milliseconds(800), name));
  }

  auto ended = std::make_shared<std::promise<void>>();
  auto endings = std::make_shared<int>(0);
  onMain([&] {
    for (auto fetch : {QKLProfileFetches::fectchClassList(*profile_), QKLProfileFetches::fectchBehaviourConfig(*profile_),
                       QKLProfileFetches::fectchScoreConfig(*profile_)}) {
      auto end = [ended, endings] {
        if (++*endings == 3) ended->set_value();
      };
      fetch.subscribe([](const bool&) {}, [end](const qkl::Error&) { end(); }, end);
    }
    c.change(*storage_);
  });
  ASSERT_EQ(ended->get_future().wait_for(kWait), std::future_status::ready);

  onMain([&] {
    EXPECT_FALSE(profile_->classList()) << "the profile now belongs to someone else";
    EXPECT_FALSE(profile_->behaviourConfig());
    EXPECT_FALSE(profile_->scoreConfig());
    std::shared_ptr<KeyValueStore> store = storage_->userDB();
    EXPECT_EQ(store != nullptr, c.nextUser != nullptr);
    if (!store) return;
    EXPECT_EQ(store->name(), c.nextUser);
    for (const char* key : {QKLUserProfileManager::kClassListKey, QKLUserProfileManager::kBehaviourConfigKey,
                            QKLUserProfileManager::kScoreConfigKey}) {
      EXPECT_FALSE(store->getValue(key)) << key;
    }
  });
}

INSTANTIATE_TEST_SUITE_P(
    Changes, ProfileFetchUserTest,
    ::testing::Values(UserChange{"roleSwitch", [](QKLStorageManager& storage) { storage.loadUserDB("20002"); }, "20002"},
                      UserChange{"signOut",
                                 [](QKLStorageManager& storage) {
                                   storage.userDB()->close();
                                   storage.setUserDB(nullptr);
                                 },
                                 nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// The replies reach the main queue while it is busy destroying the core; they run after it. The
// sanitizer build reports any use of the freed profile or configuration check.
class ProfileFetchLifetimeTest : public SessionFixture {};

TEST_F(ProfileFetchLifetimeTest, AReplyArrivingAfterTheCoreIsGoneOnlyEndsItsFetch) {
  struct Case {
    const char* name;
    void (*start)(ClientCore& core, std::shared_ptr<int> endings);
    int endings;
  };
  const Case cases[] = {
      {"profile fetch",
       [](ClientCore& core, std::shared_ptr<int> endings) {
         QKLProfileFetches::fectchClassList(core.profile())
             .subscribe([](const bool&) {}, [endings](const qkl::Error&) { ++*endings; }, [endings] { ++*endings; });
       },
       1},
      {"configuration refetch", [](ClientCore& core, std::shared_ptr<int>) { core.configInfo().refreshConfig(1, 1800); },
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(signIn("teacher_wang", "demo123").completed);
    onMain([&] { storage_->loadUserDB("20001"); });
    server_->injectFault(Fault::delayed(std::chrono::milliseconds(100), "GetClassListReq"));
    auto endings = std::make_shared<int>(0);
    onMain([&] { c.start(*core_, endings); });
    core_->serverAddresses().waitForPendingChanges();
    onMain([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the reply is queued behind this task
      core_.reset();
    });
    drainMain();
    EXPECT_EQ(*endings, c.endings) << "the fetch still ends, once";
    makeClientCore();
  }
}

}  // namespace
}  // namespace qkl::testing
