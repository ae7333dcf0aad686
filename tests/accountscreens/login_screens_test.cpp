// The login screen's avatar row, button and link rules, how a sign-in shows on it, the
// picture-code dialog, and the role screen after a refused switch.
#include <gtest/gtest.h>

#include <QTest>
#include <QWindow>
#include <thread>

#include "account/AccountCoreFixture.h"
#include "account/FakeAccountSignIn.h"
#include "account/QKLLoginViewModel.h"
#include "account/QKLRoleSelectedViewModel.h"
#include "account/screens/LoginScreens.h"
#include "account/screens/QKLLoginController.h"
#include "account/screens/QKLRoleSelectedTableViewCell.h"
#include "account/screens/QKLRoleSelectedViewController.h"
#include "account/screens/VerCodeController.h"
#include "common/screens/StatusOverlay.h"
#include "session/QKLCookieStorage.h"
#include "session/QKLLoginManager.h"
#include "ui/Accessibility.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/ScrollView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Makes the user id ten times the account id, for example 2 and 20, so the two differ and a mix-up
// between them would not go unnoticed.
std::shared_ptr<QKLUserInfo> historyEntry(int64_t accountId, const std::string& name) {
  auto user = std::make_shared<QKLUserInfo>();
  user->setAccountId(accountId);
  user->setUserId(accountId * 10);
  user->setAccountName(name);
  return user;
}

// Tests the login screen without a server or a core. The account library is a fake that records
// each sign-in and leaves it pending until the test answers it, so busy, refused and picture-code
// states can be checked step by step. The screen still comes from a registry, through the same
// registration function that the application's screens use.
class LoginScreenTest : public ::testing::Test {
 protected:
  std::shared_ptr<QKLLoginController> show(QKLLoginManager::History history) {
    // The history is set before the screen is made, because the screen takes its avatars and the
    // first name from it as it comes up.
    login_.setLoginHistorys(std::move(history));
    AccountServices services;
    services.login = &login_;
    services.signIn = library_;
    registerLoginScreens(registry_, services);
    auto screen = registry_.instantiate<QKLLoginController>("QKLLoginController");
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  // Clears the field and sends key clicks straight to it, without moving the focus. With an empty
  // text the field is only cleared.
  static void type(TextField* field, const QString& text) {
    field->clear();
    QTest::keyClicks(field, text);
  }

  test::ApplicationScope app_;
  ScreenRegistry registry_;
  std::shared_ptr<testing::FakeAccountSignIn> library_ = std::make_shared<testing::FakeAccountSignIn>();
  QKLCookieStorage cookies_{[] { return nullptr; }};
  // Built with cookies_, which therefore has to stay declared above it: members are constructed in
  // the order of their declaration and destroyed in reverse.
  QKLLoginManager login_{cookies_, nullptr, nullptr};
  Window window_;
};

TEST_F(LoginScreenTest, TheAvatarRowFollowsTheTypedName) {
  auto screen = show({historyEntry(1, "teacher_wang"), historyEntry(2, "parent_li")});
  EXPECT_EQ(screen->userName()->text(), "teacher_wang");
  EXPECT_EQ(screen->currentAvatar(), 0);
  EXPECT_FALSE(screen->left()->isVisible());
  EXPECT_TRUE(screen->right()->isVisible());

  // A typed name that matches a history entry moves the row to that avatar. It is the last of two,
  // so only the left step button remains.
  type(screen->userName(), "parent_li");
  EXPECT_EQ(screen->currentAvatar(), 1);
  EXPECT_TRUE(screen->left()->isVisible());
  EXPECT_FALSE(screen->right()->isVisible());

  // A name that is not in the history adds one blank avatar behind the two known ones: 2 + 1 = 3,
  // with index 2 current. Eight characters are typed, and the count must not grow with each of
  // them.
  type(screen->userName(), "newcomer");
  EXPECT_EQ(screen->viewModel()->historyCount(), 3) << "one blank avatar, however many characters";
  EXPECT_EQ(screen->currentAvatar(), 2);
  EXPECT_FALSE(screen->right()->isVisible());

  // Stepping back from the blank avatar fills in the name of the neighbour and removes the blank
  // one, so the count returns to 2.
  QTest::mouseClick(screen->left(), Qt::LeftButton);
  EXPECT_EQ(screen->userName()->text(), "parent_li");
  EXPECT_EQ(screen->currentAvatar(), 1);
  EXPECT_EQ(screen->viewModel()->historyCount(), 2);
}

TEST_F(LoginScreenTest, OneAvatarHidesTheStepButtons) {
  auto screen = show({historyEntry(1, "teacher_wang")});
  EXPECT_FALSE(screen->left()->isVisible());
  EXPECT_FALSE(screen->right()->isVisible());
  // Called directly for the only index there is. Index 0 is the first and the last avatar at once,
  // so neither direction may be offered.
  screen->updateSwitchButtonWithIndexPath(0);
  EXPECT_FALSE(screen->left()->isVisible());
  EXPECT_FALSE(screen->right()->isVisible());
}

TEST_F(LoginScreenTest, TheAvatarRowIsDraggedAndSettlesOnTheNearestAvatar) {
  auto screen = show({historyEntry(1, "teacher_wang"), historyEntry(2, "parent_li"), historyEntry(3, "student_zhao")});
  ScrollView* row = screen->avatarCollectionView();
  ASSERT_TRUE(row);
  // Drags of the row by `dx` from its centre, resting before the release.
  auto drag = [&](int dx) {
    // The drag is sent to the window and not to the row, so the row's centre has to be translated
    // into window coordinates first.
    const QPoint from = row->mapTo(&window_, row->rect().center());
    test::drag(window_.windowHandle(), from, from + QPoint(dx, 0), 8, 20, 200);
    // After the release the row may still glide towards an avatar. Both states must be over before
    // the position means anything; three seconds are the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !row->isDragging() && !row->isDecelerating(); }, 3000));
    test::settle();
  };
  struct Case {
    int dx;
    int64_t avatar;
    const char* name;
  };
  // Past half an avatar moves one on; less falls back; the ends hold.
  for (const Case& c : {Case{-60, 1, "parent_li"}, Case{-25, 1, "parent_li"}, Case{-60, 2, "student_zhao"},
                        Case{-60, 2, "student_zhao"}, Case{60, 1, "parent_li"}, Case{60, 0, "teacher_wang"}}) {
    // The row is not reset between cases, so each drag starts where the last one ended. From
    // avatar 0 the steps lead to 1, back to 1 because 25 is too short, to 2, again 2 because the
    // row ends there, then to 1 and finally to 0.
    drag(c.dx);
    EXPECT_EQ(screen->currentAvatar(), c.avatar) << c.dx;
    EXPECT_EQ(screen->userName()->text().toStdString(), c.name) << c.dx;
    // Each avatar takes the full width of the row, so avatar 2 is at rest at twice that width. Any
    // other offset would mean that the row had stopped between two avatars.
    EXPECT_EQ(row->contentOffset().x(), c.avatar * row->boundsSize().width()) << "at rest on the avatar";
  }
  EXPECT_FALSE(screen->left()->isVisible());
  EXPECT_TRUE(screen->right()->isVisible());
}

TEST_F(LoginScreenTest, TheModelIsActiveExactlyWhileTheScreenIsShown) {
  auto screen = show({});
  int becameActive = 0;
  // The scoped handle ends the subscription with the test, as the callback refers to a local
  // counter.
  ScopedDisposable counting(screen->viewModel()->didBecomeActiveSignal().subscribeNext([&](const bool&) {
    ++becameActive;
  }));
  EXPECT_TRUE(screen->viewModel()->active());
  // The screen was already shown when the subscription was made, yet the count is 1: a model that
  // is active reports this to a new subscriber straight away.
  EXPECT_EQ(becameActive, 1);

  // Covered by a screen pushed over it (a registration), then uncovered again.
  screen->navigationController()->pushViewController(std::make_shared<ViewController>(), false);
  test::settle();
  EXPECT_FALSE(screen->viewModel()->active());
  screen->navigationController()->popViewController(false);
  test::settle();
  EXPECT_TRUE(screen->viewModel()->active());
  // The second count comes from uncovering the screen. Being covered must not count, as the signal
  // only reports becoming active.
  EXPECT_EQ(becameActive, 2);

  // Replaced by the main screen after a sign-in.
  window_.setRootViewController(std::make_shared<ViewController>());
  test::settle();
  // The local pointer keeps the replaced screen alive, so its model can still be asked after the
  // window has let it go.
  EXPECT_FALSE(screen->viewModel()->active());
}

TEST_F(LoginScreenTest, TheButtonWantsANameAndSixPasswordCharacters) {
  auto screen = show({});
  struct Case {
    const char* name;
    const char* password;
    bool enabled;
  };
  // Five password characters are too few and six are enough, but not without a name. The last case
  // also makes sure that an enabled button is disabled again.
  for (const Case& c : {Case{"wang", "12345", false}, Case{"wang", "123456", true}, Case{"", "123456", false}}) {
    type(screen->userName(), c.name);
    type(screen->password(), c.password);
    EXPECT_EQ(screen->loginButton()->isEnabled(), c.enabled) << c.name << "/" << c.password;
  }
}

TEST_F(LoginScreenTest, TheTipsLinkCarriesTheTypedName) {
  auto screen = show({});
  // Without a name the link has no query at all, rather than an empty accountName.
  type(screen->userName(), "");
  ASSERT_EQ(screen->tips()->links().size(), 1u);
  EXPECT_EQ(screen->tips()->links()[0].target, "qkl://forgetpassword");
  type(screen->userName(), "wang");
  // Typing replaces the link with one that carries the name. Four key clicks change the text four
  // times, and still only one link may remain.
  ASSERT_EQ(screen->tips()->links().size(), 1u) << "the old link goes";
  const LabelLink link = screen->tips()->links()[0];
  EXPECT_EQ(link.target, "qkl://forgetpassword?accountName=wang");
  // The link covers the last four characters of the text. Positions count characters and not UTF-8
  // bytes: in a nine-character text such as 忘记密码？找回密码 it starts at 5, and 5 + 4 = 9.
  EXPECT_EQ(link.location + link.length, screen->tips()->text().size());
  EXPECT_EQ(link.length, 4);
}

TEST_F(LoginScreenTest, AScreenReaderFindsTheFieldsTheLinkAndTheErrorText) {
  installAccessibility();
  auto screen = show({});
  // Exactly one match is expected for each name: none would leave the control unreachable for a
  // screen reader, and two would have it announced twice.
  for (const char* name : {"登录", "个人注册", "学校注册"}) {
    EXPECT_EQ(test::findAccessible(&window_, QAccessible::Button, name).size(), 1u) << name;
  }
  for (const char* name : {"手机号/用户名", "密码"}) {
    EXPECT_EQ(test::findAccessible(&window_, QAccessible::EditableText, name).size(), 1u) << name;
  }
  EXPECT_EQ(test::findAccessible(&window_, QAccessible::StaticText, "忘记密码？找回密码").size(), 1u);
  auto links = test::findAccessible(&window_, QAccessible::Link, "找回密码");
  ASSERT_EQ(links.size(), 1u);
  std::string opened;
  // The handler catches the address, so the test can see that a press through the accessibility
  // interface follows the link just as a tap would.
  screen->tips()->setLinkTapHandler([&](const std::string& url) { opened = url; });
  test::pressAccessibly(links[0]);
  EXPECT_EQ(opened, "qkl://forgetpassword");

  // The error overlay must be found below the window as an alert, so that a screen reader can
  // announce it without the focus moving there.
  StatusOverlay::showError("帐号或密码错误");
  EXPECT_EQ(test::findAccessible(&window_, QAccessible::AlertMessage, "帐号或密码错误").size(), 1u);
  StatusOverlay::dismiss();
}

// No core runs here: the account library is a fake, the screen is made by its registration.
TEST_F(LoginScreenTest, APressShowsItIsBusyAndARefusalEndsWithItsText) {
  auto screen = show({});
  type(screen->userName(), "teacher_wang");
  type(screen->password(), "wrong123");
  QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
  // The fake has not answered yet, so this is the state between press and answer: the overlay is
  // busy and the disabled button prevents a second sign-in.
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kBusy);
  EXPECT_FALSE(screen->loginButton()->isEnabled()) << "one press, one sign-in";
  ASSERT_EQ(library_->calls.size(), 1u);
  EXPECT_EQ(library_->calls[0].accountName, "teacher_wang");
  EXPECT_EQ(library_->calls[0].password, "wrong123");

  // A refusal that brings a message shows exactly that message and frees the button for another
  // try.
  library_->fail(3, {{kQNSDKMessageKey, "帐号或密码错误"}});
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
  EXPECT_EQ(StatusOverlay::text(), "帐号或密码错误");
  EXPECT_TRUE(screen->loginButton()->isEnabled());

  QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
  // This failure comes without a message, so the view model's own fallback text must appear
  // instead of an empty overlay.
  library_->fail(-1);
  EXPECT_EQ(StatusOverlay::text(), QKLLoginViewModel::kSignInFailedText) << "never silence";
}

TEST_F(LoginScreenTest, ThePictureCodeDialogRepeatsTheSignInWithItsSessionAndCode) {
  auto screen = show({});
  type(screen->userName(), "teacher_wang");
  type(screen->password(), "demo123");
  QTest::mouseClick(screen->loginButton(), Qt::LeftButton);
  // Instead of succeeding or failing, the library asks for a picture code. The busy overlay must
  // then disappear, as it would otherwise lie over the dialog.
  library_->askForPictureCode("", "session-1");
  test::settle();
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kHidden);
  auto* presented = dynamic_cast<NavigationController*>(screen->presentedViewController());
  ASSERT_TRUE(presented);
  auto dialog = std::dynamic_pointer_cast<VerCodeController>(presented->topViewController());
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->session(), "session-1");
  dialog->code()->setText("4719");
  dialog->confirm();
  // Confirming starts a second sign-in, now with the dialog's session and code. The same session
  // must come back, because the code belongs to that one picture.
  ASSERT_EQ(library_->calls.size(), 2u);
  EXPECT_EQ(library_->calls[1].session, "session-1");
  EXPECT_EQ(library_->calls[1].code, "4719");

  // The second attempt is refused. Its message must be shown and the dialog closed, so that a used
  // code cannot be confirmed again.
  library_->fail(3, {{kQNSDKMessageKey, "验证码错误"}});
  test::settle();
  EXPECT_EQ(StatusOverlay::text(), "验证码错误");
  EXPECT_EQ(screen->presentedViewController(), nullptr) << "the dialog of the earlier attempt goes";
}

TEST(VerCodeControllerTest, ConfirmTakesFourToSixCharactersAndTheLatestSession) {
  test::ApplicationScope app;
  auto dialog = std::make_shared<VerCodeController>(AccountServices{});
  // Asking for the view builds it, and with it the field and the button used below. The dialog is
  // never put into a window.
  dialog->view();
  // The lengths 0, 3, 4, 6 and 7 lie on both sides of the limits: four and six characters can be
  // confirmed, three and seven cannot.
  for (auto [text, enabled] : std::initializer_list<std::pair<const char*, bool>>{
           {"", false}, {"abc", false}, {"abcd", true}, {"abcdef", true}, {"abcdefg", false}}) {
    dialog->code()->setText(text);
    EXPECT_EQ(dialog->confirmButton()->isEnabled(), enabled) << text;
  }
  dialog->confirm();  // no block: nothing happens

  std::vector<std::pair<std::string, std::string>> confirmed;
  dialog->setConfirmBlock([&](const std::string& session, const std::string& code) { confirmed.emplace_back(session, code); });
  dialog->setSession("first");
  // A later session replaces the earlier one, as happens when another picture is fetched. The code
  // must be handed over with the second session.
  dialog->setSession("second");
  dialog->code()->setText("4719");
  dialog->confirm();
  ASSERT_EQ(confirmed.size(), 1u);
  EXPECT_EQ(confirmed[0], std::make_pair(std::string("second"), std::string("4719")));
  int returned = 0;
  // The first call comes before a block is set and must do nothing. Only the call after
  // setReturnBlock counts, so the result is 1 and not 2.
  dialog->returnAction();
  dialog->setReturnBlock([&] { ++returned; });
  dialog->returnAction();
  EXPECT_EQ(returned, 1);
}

// Works with the core from AccountCoreFixture, whose pending requests the test answers by hand,
// and adds the application that the widgets need.
class RoleScreenTest : public testing::AccountCoreFixture {
 protected:
  test::ApplicationScope app_;
};

TEST_F(RoleScreenTest, ARefusedSwitchChecksThePreviousRoleAgain) {
  // Two roles of one person: row 0 is the current user 20001, row 1 is the parent role 20002 that
  // the test tries to switch to.
  auto roles = std::make_shared<QKLUserProfileManager::UserList>(
      QKLUserProfileManager::UserList{role(20001, 1, "王老师"), role(20002, 0, "王老师", "家长")});
  core_->profile().setRoleList(roles);
  core_->profile().setLoginUser(roles->front());
  signedInAs(20001);
  AccountServices services;
  services.session = &core_->session();
  services.login = &core_->login();
  services.cookies = &core_->cookies();
  services.profile = &core_->profile();
  services.roleSwitch = &core_->roleSwitch();
  auto screen = std::make_shared<QKLRoleSelectedViewController>(services);
  // The role screen is pushed on top of an empty one. If the refused switch closed it, the top of
  // the stack would change and the check below would notice.
  auto navigation = std::make_shared<NavigationController>(std::make_shared<ViewController>());
  Window window;
  window.setRootViewController(navigation);
  window.show();
  navigation->pushViewController(screen, false);
  test::settle();

  QTest::mouseClick(screen->tableView()->cellForRow({0, 1}), Qt::LeftButton);
  // The new row is selected at once, before the service has answered. That early choice is what a
  // refusal has to undo.
  EXPECT_EQ(screen->selectedIndex(), 1);
  EXPECT_EQ(StatusOverlay::text(), "角色切换中...");
  // Answers the pending switch with the code 2001 and no data, which the screen has to treat as a
  // refusal.
  answerLast(2001, nullptr);
  // Part of the work may happen on other threads, so the loop alternates between draining the main
  // queue and sleeping for a millisecond. It ends when the overlay is no longer busy, or after
  // 2000 rounds, so a missing answer fails the test instead of hanging it.
  for (int i = 0; i < 2000 && StatusOverlay::state() == StatusOverlay::State::kBusy; ++i) {
    main_->runUntilIdle();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
  EXPECT_EQ(screen->selectedIndex(), 0);
  auto* previous = static_cast<QKLRoleSelectedTableViewCell*>(screen->tableView()->cellForRow({0, 0}));
  EXPECT_TRUE(previous->isChecked());
  EXPECT_EQ(navigation->topViewController(), screen) << "the screen stays";
  // Neither the profile nor the cookie may have taken over 20002: a refused switch leaves the
  // signed-in user as it was.
  EXPECT_EQ(core_->profile().loginUser()->userId(), 20001);
  EXPECT_EQ(core_->login().cookie()->userId(), 20001);
}

}  // namespace
}  // namespace qkl
