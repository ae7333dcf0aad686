// The second stage of sign-in and the role switch against scripted message-server replies: what
// a reply stores, and that an unusable reply leaves the earlier session in place.
#include <gtest/gtest.h>

#include "AccountCoreFixture.h"
#include "account/QKLLoginViewModel.h"
#include "account/QKLRoleSelectedViewModel.h"
#include "account/QKLRoleSwitchManager.h"
#include "foundation/ErrorReason.h"
#include "storage/KeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl::testing {
namespace {

std::vector<int64_t> storedUserIds(QKLCookieStorage& cookies) {
  std::vector<int64_t> ids;
  for (const auto& cookie : cookies.cookies()) ids.push_back(cookie->userId());
  return ids;
}

class SignInModelTest : public AccountCoreFixture {
 protected:
  void SetUp() override {
    AccountCoreFixture::SetUp();
    model_ = std::make_shared<QKLLoginViewModel>();
    model_->setUserName("teacher_wang");
    model_->setOnceToken("once");
    exchange_ = core_->login().exchangeUI().signal().subscribeNext([this](const bool& v) { rebuilt_.push_back(v); });
  }
  void TearDown() override {
    exchange_.dispose();
    AccountCoreFixture::TearDown();
  }

  std::shared_ptr<QKLLoginRsp> reply(int64_t loginUserId, std::vector<std::shared_ptr<QKLUserInfo>> roles) {
    auto rsp = std::make_shared<QKLLoginRsp>();
    rsp->setToken("");
    rsp->setRefresh_token("");
    rsp->setUserInfoList(std::make_shared<std::vector<std::shared_ptr<QKLUserInfo>>>(std::move(roles)));
    rsp->setLoginUserId(loginUserId);
    rsp->setIsFirstLogin(false);
    return rsp;
  }

  std::optional<Error> signIn(std::shared_ptr<QKLLoginRsp> rsp, int64_t grantedUser) {
    return run(model_->login(), [&] { answerLast(0, rsp, granting(grantedUser)); });
  }

  std::shared_ptr<QKLLoginViewModel> model_;
  Disposable exchange_;
  std::vector<bool> rebuilt_;
};

TEST_F(SignInModelTest, AReplyNamingTheRoleSignsInLoadsAndRebuilds) {
  auto rsp = reply(20002, {role(20001, 1, "王老师"), role(20002, 0, "王老师", "家长")});
  rsp->setTabar1("");
  ASSERT_FALSE(signIn(rsp, 20002));

  auto sent = http_->requests();
  ASSERT_EQ(sent.size(), 1u);
  auto& profile = core_->profile();
  ASSERT_TRUE(profile.loginUser());
  EXPECT_EQ(profile.loginUser()->userId(), 20002);
  EXPECT_EQ(profile.roleList()->size(), 2u);
  EXPECT_EQ(core_->login().cookie()->userId(), 20002);
  EXPECT_EQ(core_->login().lastLoginUser()->userId(), 20002);
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->storage().userDB()->name(), "20002") << "loadUserData opened the role's store";
  EXPECT_EQ(rebuilt_, std::vector<bool>{true});
  EXPECT_EQ(profile.tabBar1(), "") << "a title the reply carries, even empty, wins";
  EXPECT_EQ(profile.tabBar2(), "班级圈");
  EXPECT_EQ(profile.tabBar4(), "我");
}

TEST_F(SignInModelTest, AFirstSignInOfAVisitorLoadsWithoutRebuilding) {
  auto rsp = reply(20031, {role(20031, 7, "赵访客")});
  rsp->setIsFirstLogin(true);
  ASSERT_FALSE(signIn(rsp, 20031));
  EXPECT_TRUE(model_->isFirstLogin());
  EXPECT_TRUE(rebuilt_.empty());
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->profile().tabBar1(), "成长社区");
}

TEST_F(SignInModelTest, AReplyWithoutTheSignedInRoleLeavesTheEarlierSession) {
  for (bool earlier : {false, true}) {
    SCOPED_TRACE(earlier);
    std::shared_ptr<QKLCookie> before = earlier ? signedInAs(20011) : nullptr;
    auto error = signIn(reply(999, {role(20001, 1, "王老师")}), 999);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, QKLLoginViewModel::kNoLoginUserCode);
    EXPECT_EQ(errorMessage(*error), "未找到有效的登录用户");
    EXPECT_EQ(core_->login().cookie(), before);
    EXPECT_EQ(storedUserIds(core_->cookies()), earlier ? std::vector<int64_t>{20011} : std::vector<int64_t>{});
    EXPECT_EQ(core_->profile().roleList(), nullptr);
    EXPECT_EQ(core_->storage().userDB(), nullptr);
    EXPECT_TRUE(rebuilt_.empty());
  }
}

TEST_F(SignInModelTest, TheForgottenPasswordLinkCarriesTheEscapedName) {
  EXPECT_EQ(QKLLoginViewModel::forgetPasswordURL(""), "qkl://forgetpassword");
  EXPECT_EQ(QKLLoginViewModel::forgetPasswordURL("a&b=c"), "qkl://forgetpassword?accountName=a%26b%3Dc");
}

class RoleSwitchModelTest : public AccountCoreFixture {
 protected:
  void SetUp() override {
    AccountCoreFixture::SetUp();
    auto roles = std::make_shared<QKLUserProfileManager::UserList>(QKLUserProfileManager::UserList{
        role(20001, 1, "王老师", "", "阳光小学"), role(20002, 0, "王老师", "家长", "阳光小学"), role(20003, 3, "王主任")});
    core_->profile().setRoleList(roles);
    core_->profile().setLoginUser(roles->front());
    signedInAs(20001);
    model_ = std::make_shared<QKLRoleSelectedViewModel>();
  }

  std::optional<Error> switchTo(int64_t row, int64_t repliedUser) {
    return run(model_->switchUserWithIndexPath(row), [&] {
      auto rsp = std::make_shared<QKLSwitchUserRsp>();
      rsp->setUserId(repliedUser);
      answerLast(0, rsp, granting(repliedUser));
    });
  }

  std::shared_ptr<QKLRoleSelectedViewModel> model_;
};

TEST_F(RoleSwitchModelTest, NamesAndTheCheckedRow) {
  EXPECT_EQ(model_->roleNameWithIndexPath(0), "王老师(阳光小学)");
  EXPECT_EQ(model_->roleNameWithIndexPath(1), "王老师家长(阳光小学)");
  EXPECT_EQ(model_->roleNameWithIndexPath(2), "王主任");
  EXPECT_EQ(model_->roleNameWithIndexPath(3), std::nullopt);
  EXPECT_EQ(model_->selectedIndex(), 0);
  core_->profile().setLoginUser(role(555, 0, "nobody"));
  EXPECT_EQ(model_->selectedIndex(), 0) << "a login user missing from the list checks row 0";
}

TEST_F(RoleSwitchModelTest, SwitchingMakesTheNamedRoleTheLoginUser) {
  EXPECT_FALSE(run(model_->switchUserWithIndexPath(0)));
  EXPECT_TRUE(http_->requests().empty()) << "the own role sends nothing";

  ASSERT_FALSE(switchTo(1, 20002));
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20002);
  EXPECT_EQ(core_->login().cookie()->userId(), 20002);
}

TEST_F(RoleSwitchModelTest, AReplyNamingAnotherUserLeavesThePreviousRoleInPlace) {
  auto before = core_->login().cookie();
  auto error = switchTo(1, 777);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, QKLRoleSelectedViewModel::kUnknownRoleCode);
  EXPECT_EQ(core_->login().cookie(), before);
  EXPECT_EQ(storedUserIds(core_->cookies()), std::vector<int64_t>{20001});
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20001);
}

TEST_F(RoleSwitchModelTest, TheResetReopensTheRolesDataAndOnlyLaterListenersMissIt) {
  auto& manager = core_->roleSwitch();
  std::vector<bool> early;
  Disposable earlyListener = manager.roleSwitchChannel().followingTerminal().signal().subscribeNext(
      [&](const std::optional<bool>& v) {
        if (v) early.push_back(*v);
      });
  ASSERT_FALSE(switchTo(1, 20002));
  QKLRoleSwitchManager::restUserData();
  EXPECT_EQ(http_->pendingCount(), 4u) << "class list, behaviour and score configurations, the configuration check";
  for (int i = 0; i < 4; ++i) http_->enqueue(FakeHttpClient::failure(kURLErrorTimedOut));
  // Let the failures reach the fetches, so no exchange outlives the core.
  for (int i = 0; i < 2000 && http_->pendingCount() > 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 40; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    main_->runUntilIdle();
  }
  EXPECT_EQ(early, std::vector<bool>{true});
  ASSERT_TRUE(core_->storage().userDB());
  EXPECT_EQ(core_->storage().userDB()->name(), "20002");
  EXPECT_EQ(core_->login().lastLoginUser()->userId(), 20002);

  manager.roleSwitchChannel().leadingTerminal().sendNext(std::nullopt);
  std::vector<bool> late;
  Disposable lateListener = manager.roleSwitchChannel().followingTerminal().signal().subscribeNext(
      [&](const std::optional<bool>& v) {
        if (v) late.push_back(*v);
      });
  EXPECT_TRUE(late.empty());
  earlyListener.dispose();
  lateListener.dispose();
  main_->runUntilIdle();
}

}  // namespace
}  // namespace qkl::testing
