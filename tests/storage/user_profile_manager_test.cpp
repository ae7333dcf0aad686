/*
 * Covers the signed-in user's profile: what is kept in memory, what save and restore carry through
 * the stores, and what reset and clear take away. User, flags, tab titles, classes and
 * configurations go to the user store, while the role list goes to the login-info store under the
 * account id. Score configurations have their own save and restore calls. A second profile manager
 * over the same storage plays the part of the next launch, since it knows only what was stored.
 */
#include "storage/QKLUserProfileManager.h"

#include <gtest/gtest.h>

#include "StorageTestSupport.h"

namespace {

using Users = QKLUserProfileManager::UserList;

// The nickname is built from the user id, as in "n11" for user 11, so a restored record shows
// which role it came from.
std::shared_ptr<QKLUserInfo> role(int64_t userId, int64_t accountId, int32_t gender) {
  auto info = std::make_shared<QKLUserInfo>();
  info->setUserId(userId);
  info->setAccountId(accountId);
  info->setGender(gender);
  info->setNickName("n" + std::to_string(userId));
  return info;
}

std::shared_ptr<QKLStudent> pupil(int64_t id, const std::string& name) {
  auto s = std::make_shared<QKLStudent>();
  s->setStudentId(id);
  s->setStudentName(name);
  return s;
}

class UserProfileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    storage_ = phone_.launch();
    // The user store has to be loaded first, as most of the profile is written there.
    storage_->loadUserDB("11");
  }

  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> storage_;
};

TEST_F(UserProfileManagerTest, SignedInStateRoundTrip) {
  QKLUserProfileManager profile(*storage_);
  auto teacher = role(11, 500, 1);
  profile.setRoleList(std::make_shared<Users>(Users{role(10, 500, 0), teacher}));
  profile.setLoginUser(teacher);
  profile.setIsVorenta(true);
  profile.setTabBar1("消息");
  profile.setTabBar3("发现");
  // The second class lists pupils 7, 9 and 7 again. Keyed by id, that leaves two entries, with "c"
  // replacing "a".
  profile.applyClassList({QKLClassInfo::initWithClassId(1, "一班", nullptr, 0, 7, 0, false),
                          QKLClassInfo::initWithClassId(2, "二班",
                                                        std::make_shared<std::vector<std::shared_ptr<QKLStudent>>>(
                                                            std::vector{pupil(7, "a"), pupil(9, "b"), pupil(7, "c")}),
                                                        3, 7, 0, false)});
  auto subjects = std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportSubject>>>();
  // One real name, one empty and one absent: only the first subject may survive applying the
  // configuration.
  for (const std::optional<std::string>& name : {std::optional<std::string>("语文"), std::optional<std::string>(""),
                                                std::optional<std::string>()}) {
    auto subject = std::make_shared<QKLPerformanceReportSubject>();
    subject->setSubjectId(1);
    if (name) subject->setSubjectName(*name);
    subjects->push_back(subject);
  }
  auto config = std::make_shared<QKLPerformanceReportConfig>();
  config->setSubjectList(subjects);
  profile.applyBehaviourConfigs(std::make_shared<QKLUserProfileManager::BehaviourConfig>(
      QKLUserProfileManager::BehaviourConfig{{2, config}}));
  profile.mergeScoreConfigs({QKLExamConfig::initWithActionId(1, "优"), QKLExamConfig::initWithActionId(2, "良")});
  // Merging goes by action id: 2 is overwritten with the new value, while 1 from the first merge
  // stays, which leaves two entries.
  profile.mergeScoreConfigs({QKLExamConfig::initWithActionId(2, "良好")});
  profile.save();
  // Needed besides save(), because score configurations are stored by a call of their own.
  profile.saveScoreConfigs();

  // The key is the account id 500, shared by roles 10 and 11, not the id of the user who signed
  // in.
  EXPECT_TRUE(storage_->loginInfoDB()->getValue("500")) << "role list under the account id";

  QKLUserProfileManager launched(*storage_);
  launched.restore();
  launched.restoreScoreConfigs();
  ASSERT_TRUE(launched.loginUser());
  EXPECT_EQ(launched.loginUser()->userId(), 11);
  EXPECT_EQ(launched.loginUser()->nickName(), "n11");
  ASSERT_TRUE(launched.roleList());
  EXPECT_EQ(launched.roleList()->size(), 2u);
  // Found by user id among the restored roles; an id that is in none of them, such as 12, gives
  // nothing.
  EXPECT_EQ(launched.userInfoWithId(10)->nickName(), "n10");
  EXPECT_FALSE(launched.userInfoWithId(12));
  EXPECT_TRUE(launched.isVorenta());
  EXPECT_FALSE(launched.isSelbrook());
  EXPECT_EQ(launched.tabBar1(), "消息");
  EXPECT_FALSE(launched.tabBar2());
  EXPECT_EQ(launched.tabBar3(), "发现");

  ASSERT_TRUE(launched.classList());
  ASSERT_EQ(launched.classList()->size(), 2u);
  const auto& second = (*launched.classList())[1];
  EXPECT_EQ(second->className_(), "二班");
  ASSERT_TRUE(second->studentDictionary());
  EXPECT_EQ(second->studentDictionary()->size(), 2u);
  EXPECT_EQ(second->studentDictionary()->at(7)->studentName(), "c") << "a later pupil with the same id wins";

  ASSERT_TRUE(launched.behaviourConfig());
  const auto& kept = launched.behaviourConfig()->at(2)->subjectList();
  ASSERT_EQ(kept->size(), 1u) << "subjects without a name are dropped";
  EXPECT_EQ((*kept)[0]->subjectName(), "语文");

  ASSERT_TRUE(launched.scoreConfig());
  EXPECT_EQ(launched.scoreConfig()->size(), 2u);
  EXPECT_EQ(launched.scoreConfig()->at("1")->value(), "优");
  EXPECT_EQ(launched.scoreConfig()->at("2")->value(), "良好");
}

TEST_F(UserProfileManagerTest, SavingLeavesOtherRolesGendersAlone) {
  QKLUserProfileManager profile(*storage_);
  auto parent = role(10, 500, 1);
  auto pupilRole = role(12, 500, 0);
  auto login = role(11, 500, 1);
  // A separate object from `login` with a different gender, so the saved value shows whether the
  // edit was carried over to the list.
  auto loginEntry = role(11, 500, 0);  // the list's own record of the login role
  profile.setRoleList(std::make_shared<Users>(Users{parent, loginEntry, pupilRole}));
  profile.setLoginUser(login);
  profile.saveUserInfo();

  auto stored = storage_->loginInfoDB()->get<std::shared_ptr<Users>>("500");
  ASSERT_TRUE(stored && *stored);
  // Only the entry whose user id is 11 takes the login user's gender, 0 becoming 1. Roles 10 and
  // 12 share the account but keep 1 and 0.
  EXPECT_EQ((**stored)[0]->gender(), 1);
  EXPECT_EQ((**stored)[1]->gender(), 1) << "the login role's own entry follows its edit";
  EXPECT_EQ((**stored)[2]->gender(), 0);
}

TEST_F(UserProfileManagerTest, EdgeCasesOfSaveAndRestore) {
  QKLUserProfileManager profile(*storage_);
  // Account id 0: the user and flags are stored, the role list is not.
  profile.setLoginUser(role(11, 0, 0));
  profile.setRoleList(std::make_shared<Users>(Users{role(11, 0, 0)}));
  profile.setIsSelbrook(true);
  profile.saveUserInfo();
  EXPECT_TRUE(storage_->userDB()->getValue(QKLUserProfileManager::kLoginUserKey));
  EXPECT_EQ(storage_->userDB()->get<bool>(QKLUserProfileManager::kIsSelbrookKey), true);
  // An account id of 0 counts as no account, so no list may be filed under the key "0".
  EXPECT_FALSE(storage_->loginInfoDB()->getValue("0"));

  // Nothing stored: login user none, flags false, titles none, role list unchanged.
  storage_->userDB()->removeAll();
  // Set in memory only, to prove that restoring overwrites a title with none when the store has
  // none.
  profile.setTabBar2("x");
  profile.restoreUserInfo();
  EXPECT_FALSE(profile.loginUser());
  EXPECT_FALSE(profile.isSelbrook());
  EXPECT_FALSE(profile.tabBar2());
  ASSERT_TRUE(profile.roleList());
  EXPECT_EQ(profile.roleList()->size(), 1u);

  // A stored null marker of the score configuration restores as none.
  profile.setScoreConfig(nullptr);
  profile.saveScoreConfigs();
  // Saving a missing configuration still writes an entry, which is visible only in the raw bytes.
  EXPECT_TRUE(storage_->userDB()->getData(QKLUserProfileManager::kScoreConfigKey));
  // Puts an empty but present configuration in memory, so that the none seen after loading must
  // have come from the store.
  profile.setScoreConfig(std::make_shared<QKLUserProfileManager::ScoreConfig>());
  profile.loadConfigs();
  EXPECT_FALSE(profile.scoreConfig());
  EXPECT_FALSE(profile.classList());
}

TEST_F(UserProfileManagerTest, FirstFeedTimeContextResetAndClear) {
  QKLUserProfileManager profile(*storage_);
  EXPECT_EQ(profile.firstFeedTime(), 0);
  profile.setFirstFeedTime(5);
  EXPECT_EQ(profile.firstFeedTime(), 5);

  // Saving a null context is allowed and reads back as no context at all.
  profile.saveContext(qkl::ArchiveValue());
  EXPECT_FALSE(profile.restoreContext());
  profile.saveContext(std::string("ctx"));
  EXPECT_EQ(profile.restoreContext(), qkl::ArchiveValue::string("ctx"));

  profile.setLoginUser(role(11, 500, 0));
  profile.setIsVorenta(true);
  profile.applyClassList({});
  profile.save();
  // Drops the user and class list from memory and takes the first feed time, 5 until now, back to
  // 0.
  profile.resetUserInfo();
  EXPECT_FALSE(profile.loginUser());
  EXPECT_FALSE(profile.classList());
  EXPECT_TRUE(profile.isVorenta()) << "flags stay until the next sign-in";
  EXPECT_EQ(profile.firstFeedTime(), 0);

  profile.clear();
  // These entries must be gone from the disk. The raw bytes are checked because a stored null
  // would also read as no value.
  for (const char* key : {QKLUserProfileManager::kLoginUserKey, QKLUserProfileManager::kClassListKey,
                          QKLUserProfileManager::kContextKey, QKLUserProfileManager::kFirstFeedTimeKey}) {
    EXPECT_FALSE(storage_->userDB()->getData(key)) << key;
  }
  // Clearing leaves the stored flags alone, just as the reset left them in memory.
  EXPECT_TRUE(storage_->userDB()->getValue(QKLUserProfileManager::kIsVorentaKey));

  storage_->userDB()->close();
  // With the store closed the answer is -1, which callers can tell from the 0 of a time never set.
  EXPECT_EQ(profile.firstFeedTime(), -1);
  storage_->setUserDB(nullptr);
  // Restoring without a user store must not fail; it simply leaves no login user.
  profile.restoreUserInfo();
  EXPECT_FALSE(profile.loginUser());
}

TEST_F(UserProfileManagerTest, UpdateChannelHandsTheLatestEditToLateListeners) {
  QKLUserProfileManager profile(*storage_);
  // Sent before anyone listens, so the channel itself has to remember the value.
  profile.updateChannel().leadingTerminal().sendNext(true);
  std::vector<std::optional<bool>> seen;
  auto subscription = profile.updateChannel().followingTerminal().signal().subscribeNext(
      [&seen](const std::optional<bool>& v) { seen.push_back(v); });
  // Exactly one value, delivered during the subscribe call itself: the remembered edit is replayed
  // once, without a leading empty value.
  EXPECT_EQ(seen, (std::vector<std::optional<bool>>{true}));
  // The callback holds a reference to the local `seen`, so the subscription must end before the
  // test returns.
  subscription.dispose();
}

}  // namespace
