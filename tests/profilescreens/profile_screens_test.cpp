// The profile's screens offscreen: the feedback conversation's input (the return key sends, a
// failed post keeps its text, leaving clears the badge) and its bubbles, and the own details'
// sign-out footer through its sheet.

#include <gtest/gtest.h>

#include <QTest>

#include "common/screens/LayoutController.h"
#include "common/screens/QKLTextChatTableViewCell.h"
#include "foundation/ErrorReason.h"
#include "foundation/MainQueue.h"
#include "foundation/VirtualMainQueue.h"
#include "platform/FeedbackClient.h"
#include "platform/FixedTextMeasurer.h"
#include "profile/QKLUserDetailViewModel.h"
#include "profile/screens/ProfileScreenUI.h"
#include "profile/screens/ProfileScreens.h"
#include "profile/screens/QKLFeedbackViewController.h"
#include "profile/screens/QKLLogoutFooterView.h"
#include "protocol/accounts/AccountsTypes.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"
#include "ui/AlertController.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// An in-memory feedback service. post() records each message, and a successful one also joins the
// entries that conversation() returns, so the screen can show it once it reads the conversation
// again.
class ScriptedFeedback : public FeedbackClient {
 public:
  void post(const Message& message, Completion completion) override {
    posted.push_back(message);
    // A failed post is still recorded in posted but never joins the conversation, so the table's
    // row count separates the two outcomes.
    if (!fail) entries.push_back({{"type", "user_reply"}, {"content", message.at("content")}});
    // The completion runs inside post(), before it returns, with an empty optional meaning
    // success.
    if (completion) completion(fail ? std::optional<Error>(errorWithCode(-1, std::string("反馈未能保存"))) : std::nullopt);
  }
  std::vector<Entry> conversation() const override { return entries; }
  std::vector<Entry> entries{{{"type", "dev_reply"}, {"content", "您好，已收到您的反馈"}}};
  std::vector<Message> posted;
  bool fail = false;
};

class ProfileScreensTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before anything else is built, so main queue work waits in clock_ until a test
    // runs it. The queue it replaces is kept for TearDown.
    previous_ = MainQueue::setCurrent(clock_);
    QKLStorageManager::Environment environment;
    environment.libraryFolder = std::filesystem::temp_directory_path() / "qkl_profile_screens";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    // No store is ever opened: the tests run on the login user set below, not on saved data.
    environment.openStore = [](const std::filesystem::path&, const std::string&) { return nullptr; };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    auto user = std::make_shared<QKLUserInfo>();
    user->setUserId(20001);
    user->setNickName("王老师");
    user->setRole(1);
    profile_->setLoginUser(user);
  }
  void TearDown() override {
    // The screens go first, while the services and the virtual queue still exist. Work they leave
    // behind is drained before the previous queue returns, so none of it reaches the next test.
    window_.setRootViewController(nullptr);
    test::settle();
    clock_->runUntilIdle();
    MainQueue::setCurrent(previous_);
  }

  // Builds the services a screen is created with. The callbacks capture the fixture and several
  // pointers lead to its members, so the result must not outlive the test.
  ProfileServices services() {
    ProfileScreenServices screens;
    screens.profile.profile = profile_.get();
    screens.profile.feedback = feedback_;
    screens.profile.measurer = std::make_shared<FixedTextMeasurer>();
    screens.profile.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    screens.profile.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) {
      events_.push_back(id);
    };
    registerProfileScreens(registry_, screens);
    screens.screens = &registry_;
    ProfileServices profile = screens.profile;
    // Only the returned copy gets the ui. The bundle handed to ProfileScreenUI was filled before
    // that, so it holds the registry but no reference back to the ui object.
    profile.ui = std::make_shared<ProfileScreenUI>(screens);
    return profile;
  }

  // The navigation controller is needed by the tests, which push onto it and look for sheets on
  // it. Settling again after the queue has run lets the views catch up with whatever that work
  // changed.
  void show(std::shared_ptr<ViewController> screen) {
    window_.setRootViewController(std::make_shared<NavigationController>(std::move(screen)));
    window_.show();
    test::settle();
    clock_->runUntilIdle();
    test::settle();
  }

  // Declared first, so it is constructed before the other members and destroyed after them,
  // window_ included.
  test::ApplicationScope app_;
  std::shared_ptr<VirtualMainQueue> clock_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::shared_ptr<ScriptedFeedback> feedback_ = std::make_shared<ScriptedFeedback>();
  ScreenRegistry registry_;
  std::vector<std::string> cleared_;
  std::vector<std::string> events_;
  Window window_;
};

TEST_F(ProfileScreensTest, TheReturnKeySendsAndAFailedPostKeepsItsText) {
  auto screen = std::make_shared<QKLFeedbackViewController>(services());
  show(screen);
  // The greeting is a row of its own and not an entry: one scripted entry gives two rows.
  ASSERT_EQ(screen->tableView()->numberOfRows(0), 2) << "the greeting and the support's reply";
  auto* reply = dynamic_cast<QKLTextChatTableViewCell*>(screen->tableView()->cellForRow(IndexPath{0, 1}));
  ASSERT_TRUE(reply);
  EXPECT_FALSE(reply->isMine());
  EXPECT_EQ(reply->content()->text(), QStringLiteral("您好，已收到您的反馈"));

  GrowingTextView* field = screen->textView();
  // The cases share one screen and one service and run in order, so posts and rows are running
  // totals, not counts per case.
  struct Case {
    const char* typed;
    bool fail;
    size_t posts;
    std::string left;  // what the field holds afterwards
    int rows;
  };
  // Blank input posts nothing and empties the field. The failed post raises posts to 1, keeps the
  // text without its leading blanks and leaves 2 rows. The retry raises posts to 2, clears the
  // field and adds the third row.
  for (const Case& c : {Case{" \t ", false, 0, "", 2}, Case{"  打不开相册", true, 1, "打不开相册", 2},
                        Case{"打不开相册", false, 2, "", 3}}) {
    SCOPED_TRACE(c.typed);
    feedback_->fail = c.fail;
    field->setText(c.typed);
    EXPECT_FALSE(field->insertTextAtCursor(QStringLiteral("\n"))) << "return never inserts a line break";
    clock_->runUntilIdle();
    test::settle();
    EXPECT_EQ(feedback_->posted.size(), c.posts);
    EXPECT_EQ(field->text(), c.left);
    EXPECT_EQ(screen->tableView()->numberOfRows(0), c.rows);
  }
  // Row 2 follows the greeting and the support's reply, and holds the message from the last case.
  auto* mine = dynamic_cast<QKLTextChatTableViewCell*>(screen->tableView()->cellForRow(IndexPath{0, 2}));
  ASSERT_TRUE(mine);
  EXPECT_TRUE(mine->isMine());
  EXPECT_GT(mine->avatarImageView()->x(), reply->avatarImageView()->x()) << "one's own bubbles on the right";

  screen->navigationController()->pushViewController(std::make_shared<ViewController>(), false);
  test::settle();
  // Comparing the whole list also proves that neither showing the screen nor sending cleared the
  // badge earlier, and that leaving cleared it just once.
  EXPECT_EQ(cleared_, std::vector<std::string>{"profile.feedbackReply"}) << "leaving clears the badge";
}

TEST_F(ProfileScreensTest, TheFooterSignsOutThroughItsSheet) {
  ProfileServices s = services();
  auto detail = std::make_shared<QKLUserDetailViewModel>(s);
  detail->setUserInfo(profile_->loginUser());
  auto screen = LayoutController::instantiateWithStoryboardName("Table", detail);
  show(screen);
  auto* footer = screen->tableView()->tableFooterView()->findChild<QKLLogoutFooterView*>();
  ASSERT_TRUE(footer);
  ASSERT_TRUE(footer->logoutButton());
  QTest::mouseClick(footer->logoutButton(), Qt::LeftButton);
  test::settle();
  // The sheet may be presented by the screen or by its navigation controller, so both are asked.
  // If neither presents anything, the cast yields null and the assertion below stops the test.
  ViewController* shown = screen->presentedViewController() ? screen->presentedViewController()
                                                             : screen->navigationController()->presentedViewController();
  auto* sheet = dynamic_cast<AlertController*>(shown);
  ASSERT_TRUE(sheet) << "the footer asks first";
  ASSERT_EQ(sheet->actions().size(), 2u);
  EXPECT_EQ(sheet->actions()[0].title, "退出登录");
  // Opening the sheet must not report the sign-out; the event may come only after the first action
  // is chosen.
  EXPECT_TRUE(events_.empty());
  sheet->performAction(0);
  test::settle();
  EXPECT_EQ(events_, std::vector<std::string>{"40100_04"});
}

}  // namespace
}  // namespace qkl
