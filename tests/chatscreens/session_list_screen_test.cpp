// The messages tab on screen, offscreen, over the development server's plugin list and a scripted
// chat: the loading and failure tips, rows and badges, the publish menu by role and the list it
// opens afterwards, taps and deletion.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QMenu>
#include <QTest>
#include <chrono>
#include <filesystem>

#include "channels/QKLChannelCenter.h"
#include "chat/SessionCountSource.h"
#include "chat/screens/ChatScreenServices.h"
#include "chat/screens/ChatScreens.h"
#include "chat/screens/QKLChatListViewController.h"
#include "chat/screens/QKLSessionListPublishView.h"
#include "chat/screens/QKLSessionListViewController.h"
#include "common/RouteValue.h"
#include "common/screens/QKLBadgeView.h"
#include "common/screens/QKLSessionListTableViewCell.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "devserver/counts/ShellService.h"
#include "foundation/ReplaySubject.h"
#include "foundation/Subject.h"
#include "foundation/Uuid.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "platform/FakeHttpClient.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/notices/NoticesTypes.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"
#include "ui/BarButtonItem.h"
#include "ui/ImageLoader.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/QtMainQueue.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// A screen of another feature, as the registry would make it, remembering its route values.
class OtherScreen : public ViewController, public RouteTarget {
 public:
  // The name is the one the screen was registered under, so a test can tell from
  // made_.back()->name which screen a tap or a publish opened.
  explicit OtherScreen(std::string name) : name(std::move(name)) {}
  void setRouteValue(const std::string& key, const RouteValue& value) override { values[key] = value; }
  std::string name;
  std::map<std::string, RouteValue> values;
};

// Serves counts from fields the tests set directly. The feed is a replay subject of depth one, so
// a screen that subscribes after a push still receives the latest one.
class ScriptedCounts : public SessionCountSource {
 public:
  ScriptedCounts() : feed(1) {}
  // An unknown key gives a null list rather than an empty one; a known key gives a list holding
  // its single record.
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto it = stored.find(key);
    return it == stored.end() ? nullptr : std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, it->second);
  }
  std::shared_ptr<VQCount> totalNoticeCount() const override { return total; }
  // Files the record under its own key, replacing an earlier one; a record without a key goes
  // under the empty string.
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& c) override { stored[c->key().value_or("")] = c; }
  void syncPush() override {}
  void noticeTabbarToUpdateRedDot() override {}
  Signal<Counts> remoteNoticePluginFeed() const override { return feed.signal(); }
  // Only notes the key. Neither stored nor total changes, so a test checks the request to clear
  // through cleared, not through a count that drops.
  void clearPluginKey(const std::string& key) override { cleared.push_back(key); }
  std::map<std::string, std::shared_ptr<VQCount>> stored;
  std::shared_ptr<VQCount> total;
  std::vector<std::string> cleared;
  ReplaySubject<SessionCountSource::Counts> feed;
};

// Wires a real storage manager, chat manager and shell service to in-memory fakes. Tests script
// the fields first, then call show(), which builds the screen from the state at that moment.
class SessionListScreenTest : public ::testing::Test {
 protected:
  SessionListScreenTest() {
    // The test queue becomes current before the managers are built, and the queue it replaces is
    // kept so that the destructor can put it back.
    previous_ = MainQueue::setCurrent(queue_);
    QKLStorageManager::Environment environment;
    // A fresh uuid in the folder name keeps one test's storage apart from another's, even when
    // they run side by side.
    environment.libraryFolder = std::filesystem::temp_directory_path() / ("qkl-chatscreens-" + lowercaseUuidString());
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(FakeKeyValueStore::create("user"));
    drafts_ = std::make_unique<DraftManager>(*storage_);
    QKLChatManager::Environment chat;
    chat.client = client_;
    chat.userStore = [this] { return storage_->userDB(); };
    chat.loginUserId = [] { return std::optional<int64_t>(20001); };
    chat.imPassword = "configured";
    // 20011 gets one name and every other id the second, so 20012, 20013 and 20014 share a title.
    // Tests that need to tell those apart compare chatter ids instead.
    chat.personWithUID = [](int64_t id) -> std::shared_ptr<QKLPerson> {
      auto person = std::make_shared<QKLPerson>();
      person->setUserId(id);
      person->setName(id == 20011 ? "李妈妈" : "张爸爸");
      return person;
    };
    chat_ = QKLChatManager::create(chat);
    // The role is read from user_ when the service asks for it, so the role show() sets later is
    // the one that counts. The web address given here is the start of the link that the web row
    // opens.
    shell_.setRoleOf([this](int64_t) { return std::optional<int32_t>(user_->role()); }, "https://web.local");
    for (const char* name : {"QKLSendNotificationController", "HomeworkViewController", "QKLSchoolNoticeController",
                             "ContactAndCallViewController", "QKLEmptyPluginController"}) {
      addStub(name);
    }
  }
  // Registers a factory that makes a fresh OtherScreen for each request and also stores it in
  // made_, so its route values stay readable after the screen is popped. The factory keeps the
  // bare pointer, so name must outlive the registry; the callers pass string literals.
  void addStub(const char* name) {
    registry_.add(name, [this, name]() -> std::shared_ptr<ViewController> {
      auto made = std::make_shared<OtherScreen>(name);
      made_.push_back(made);
      return made;
    });
  }
  // The screens are taken out of the window and pending work is run while the test queue is still
  // current and the members they use still exist. Only then does the former queue return.
  ~SessionListScreenTest() override {
    window_.setRootViewController(nullptr);
    test::settle();
    MainQueue::setCurrent(previous_);
  }

  // Builds the messages screen for a role and runs the event loop until its first load has
  // settled. It may be called again in one test: the window then gets a new root, while the
  // caller's earlier pointer keeps the old screen alive.
  std::shared_ptr<QKLSessionListViewController> show(int32_t role) {
    // The role is set before the screen exists, because both the plugin list and the publish
    // button depend on it.
    user_->setRole(role);
    ChatScreenServices services;
    // Answers each request inside the call, through the development server. failure_ is looked at
    // per request, so setting it before show() makes the first load fail. A request the server has
    // no reply for yields a null body, not an error.
    services.model.sender = [this](std::shared_ptr<ProtocolStruct> request) {
      if (failure_) return Signal<std::shared_ptr<ProtocolStruct>>::error(*failure_);
      auto reply = shell_.asService()(request->command(), request->encode(), 20001);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply ? reply->body : nullptr);
    };
    services.model.storage = storage_.get();
    services.model.drafts = drafts_.get();
    services.model.counts = counts_;
    services.model.chat = chat_;
    services.model.postHomeworkChannel = &center_.postHomeworkChannel();
    services.model.postNoticeChannel = &center_.postNoticeChannel();
    services.model.loginUser = [this] { return user_; };
    // An event with a title is recorded as "id:title", as in "sessionList_item_touched:校园风采"; one
    // without is recorded as the bare id.
    services.model.statistic = [this](const std::string& id, const std::map<std::string, std::string>& a) {
      events_.push_back(a.count("title") ? id + ":" + a.at("title") : id);
    };
    services.model.openURL = [this](const std::string& url) { opened_.push_back(url); };
    // Runs after the defaults are filled in and before the services are registered, so a test can
    // replace any of them, but must set customise_ before calling show().
    if (customise_) customise_(services);
    registerChatScreens(registry_, services);
    // The chat screen stands in, so that what a row opens can be read back.
    addStub("QKLChatViewController");
    auto screen = registry_.instantiate<QKLSessionListViewController>("QKLSessionListViewController");
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  // Null when the table has no cell for the row, for instance one below the visible part, or when
  // the cell is of another class.
  static QKLSessionListTableViewCell* cell(QKLSessionListViewController& screen, int row) {
    return dynamic_cast<QKLSessionListTableViewCell*>(screen.tableView()->cellForRow(IndexPath{0, row}));
  }
  // Rows without a cell are skipped, so the result can be shorter than the row count: the badge
  // test has 11 rows and gets 10 titles. back() is therefore the last row on screen, not
  // necessarily the last of the table.
  static std::vector<std::string> titles(QKLSessionListViewController& screen) {
    std::vector<std::string> out;
    for (int row = 0; row < screen.numberOfRows(*screen.tableView(), 0); ++row) {
      if (auto* c = cell(screen, row)) out.push_back(c->title().text().toStdString());
    }
    return out;
  }
  // Stores one message for each chatter and then logs in. Later entries are newer, and the list
  // shows the newest first, so {"20011", "20012"} appears as 20012, then 20011.
  void chatWith(const std::vector<std::string>& chatters) {
    int64_t time = 1'700'000'000'000;
    for (const auto& chatter : chatters) {
      auto message = std::make_shared<ImMessage>();
      message->messageId = chatter;
      message->from = message->conversationChatter = chatter;
      // The clock advances before it is assigned: the first message gets 1'700'000'001'000, the
      // second 1'700'000'002'000. Distinct times keep the order of the rows fixed.
      message->timestamp = time += 1000;
      message->messageBodies = {makeTextBody("你好")};
      client_->addStored(message, true, false);
    }
    // Login comes after the messages are stored, so the conversations are already there when the
    // chat manager starts.
    chat_->asyncLogin();
    test::settle();
  }

  // Declared first, so it is built before every other member and destroyed after them, the window
  // and its widgets included.
  test::ApplicationScope app_;
  std::shared_ptr<QtMainQueue> queue_ = std::make_shared<QtMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<DraftManager> drafts_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat_;
  std::shared_ptr<ScriptedCounts> counts_ = std::make_shared<ScriptedCounts>();
  QKLChannelCenter center_;
  devserver::ShellService shell_;
  std::shared_ptr<QKLUserInfo> user_ = std::make_shared<QKLUserInfo>();
  std::optional<Error> failure_;
  ScreenRegistry registry_;
  std::vector<std::shared_ptr<OtherScreen>> made_;
  std::vector<std::string> events_;
  std::vector<std::string> opened_;
  std::function<void(ChatScreenServices&)> customise_;
  // Declared last, so it is destroyed first, while the services its screens point to still exist.
  Window window_;
};

TEST_F(SessionListScreenTest, AFailedFirstLoadLeavesItsTextAsTheTip) {
  // Has to be set before show(), which sends the first request and waits for its outcome.
  failure_ = Error{kAppErrorDomain, -1004, "", {}};
  auto screen = show(0);
  QNTipView* tip = tipView(screen->tableView());
  ASSERT_NE(tip, nullptr);
  EXPECT_TRUE(tip->isVisible());
  EXPECT_EQ(tip->tipLabel()->text(), QStringLiteral("网络连接失败"));
}

TEST_F(SessionListScreenTest, RowsBadgesAndPushedCounts) {
  chatWith({"20011", "20012"});
  // The second argument picks the style of the badge: 2 shows the count as a number, 1 shows a
  // dot. A count of "100" is past two digits and is drawn as "99+", and the text becomes the row's
  // subtitle.
  counts_->total = VQCount::initWithKey("main.classNotice", 2, std::string("100"), std::string("全部通知"), 0);
  auto screen = show(0);
  // The rows the window shows; the last conversation is below them.
  ASSERT_EQ(titles(*screen), (std::vector<std::string>{"班级通知", "家庭作业", "在校表现", "成绩报告", "作业批改", "学情分析",
                                                       "通讯录", "校园风采", "教育资讯", "张爸爸"}));
  // Nine plugin rows and the two conversations make 11, one more than the titles read above.
  ASSERT_EQ(screen->numberOfRows(*screen->tableView(), 0), 11);
  QKLSessionListTableViewCell* notice = cell(*screen, 0);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->badgeText(), QStringLiteral("99+"));
  EXPECT_EQ(notice->accessibleDescription(), QStringLiteral("99+")) << "a screen reader hears the count";
  EXPECT_EQ(notice->detail().text(), QStringLiteral("全部通知"));
  // A school-notice push reaches the class-notice row with the combined record; another key does not.
  counts_->total = VQCount::initWithKey("main.classNotice", 2, std::string("0"), std::nullopt, 0);
  // The pushed record says "5" while the total now says "0". The badge ends up empty, which shows
  // that the row takes its count from totalNoticeCount() and uses the push only as a signal to
  // refresh.
  counts_->feed.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(
      1, VQCount::initWithKey("main.schoolNotice", 2, std::string("5"), std::nullopt, 0)));
  test::settle();
  EXPECT_EQ(notice->badgeText(), QString());
  QKLSessionListTableViewCell* homework = cell(*screen, 1);
  const QString before = homework->badgeText();
  counts_->feed.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(
      1, VQCount::initWithKey("main.score", 2, std::string("7"), std::nullopt, 0)));
  EXPECT_EQ(homework->badgeText(), before);
}

// A row is filled before it is shown: its subtitle must still end before the badge, cut off with
// "…" there rather than run under it.
TEST(SessionListCellTest, TheSubtitleEndsBeforeTheBadgeOfARowNotYetShown) {
  // These cell tests do not use the fixture, so each needs its own application object before it
  // creates a widget.
  test::ApplicationScope app;
  QKLSessionListTableViewCell row;
  row.resize(375, 66);
  row.updateBadgeWithCount(VQCount::initWithKey("chat.single", 2, std::string("1"), std::nullopt, 0));
  ASSERT_EQ(row.badgeText(), QStringLiteral("1"));
  ASSERT_FALSE(row.badgeRect().isEmpty());
  // Nothing has shown the row or run the event loop since the badge was set, so both rectangles
  // must already be right without a layout or paint pass.
  EXPECT_LT(row.detailRect().right(), row.badgeRect().left());
  // A text of "0" counts as no badge at all, so its rectangle becomes empty and the subtitle may
  // widen.
  row.setBadgeText(QStringLiteral("0"));
  EXPECT_TRUE(row.badgeRect().isEmpty());
  // For the 375 wide row this is 375 - 12 - 1 = 362, which leaves a margin of 12 at the right
  // edge.
  EXPECT_EQ(row.detailRect().right(), row.width() - 12 - 1) << "without a badge the subtitle takes its room";
}

// A row reused for another shows nothing of the one before: not its texts, badge or dot, and not
// its avatar, even one that arrives after the reuse.
TEST(SessionListCellTest, AReusedRowShowsNothingOfTheRowBeforeLatePicturesIncluded) {
  test::ApplicationScope app;
  const auto folder = std::filesystem::temp_directory_path() / ("qkl-session-cell-" + lowercaseUuidString());
  auto http = std::make_shared<FakeHttpClient>();
  // The shared loader is global to the process, so the one in place is kept and put back once the
  // row is gone.
  const std::shared_ptr<ImageLoader> previous = ImageLoader::shared();
  ImageLoader::setShared(std::make_shared<ImageLoader>(http, folder));
  // Encodes a 4 by 4 red image in memory. The unusual size is what later tells the downloaded
  // avatar from the placeholder.
  auto png = [] {
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return HttpBytes(bytes.begin(), bytes.end());
  };
  // Runs the event loop until the condition holds or the time is up. The condition is evaluated
  // once more at the end, so the result reflects the final state even when it turned true at the
  // deadline.
  auto waitFor = [](auto done, int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done() && std::chrono::steady_clock::now() < deadline) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
  };
  {
    // The inner block destroys the row before the shared loader is restored and the cache folder
    // removed.
    QKLSessionListTableViewCell row;
    row.resize(375, 66);
    row.setIconURL("http://img/a.png", Image::named("avatar_default"));
    EXPECT_FALSE(row.icon().isNull()) << "the placeholder while the avatar loads";
    // The reply is supplied only after the placeholder has been checked, so the row is still
    // loading at that point.
    http->enqueue(FakeHttpClient::reply(200, png()));
    ASSERT_TRUE(waitFor([&] { return !row.isLoadingIcon(); }, 5000));
    EXPECT_EQ(row.icon().size(), QSizeF(4, 4));

    // This address has not been loaded yet, so it needs a request of its own, and that request is
    // left unanswered until the row has been reused.
    row.setIconURL("http://img/b.png");
    row.setTitle(QStringLiteral("[离线]李妈妈"));
    row.setDetail(QStringLiteral("你好"));
    row.setDate(QStringLiteral("10:00"));
    // Style 1 gives a dot, described to a screen reader as "新". The style 2 record that follows
    // replaces that description with its number, so the row has carried both forms by the time it
    // is reused.
    row.updateBadgeWithCount(VQCount::initWithKey("main.campus", 1, std::string("1"), std::nullopt, 0));
    ASSERT_TRUE(row.isDotShown());
    EXPECT_EQ(row.accessibleDescription(), QStringLiteral("新"));
    row.updateBadgeWithCount(VQCount::initWithKey("chat.single", 2, std::string("3"), std::nullopt, 0));
    ASSERT_EQ(row.accessibleDescription(), QStringLiteral("3"));
    // The request must really be under way before the reuse; otherwise the reply below would not
    // be a late one and the test would prove nothing.
    ASSERT_TRUE(waitFor([&] { return http->pendingCount() == 1; }, 5000));
    row.prepareForReuse();
    http->enqueue(FakeHttpClient::reply(200, png()));
    waitFor([] { return false; }, 300);  // time for a late picture to land
    EXPECT_TRUE(row.icon().isNull());
    EXPECT_TRUE(row.title().text().isEmpty());
    EXPECT_TRUE(row.detail().text().isEmpty());
    EXPECT_TRUE(row.date().text().isEmpty());
    EXPECT_EQ(row.badgeText(), QString());
    EXPECT_FALSE(row.isDotShown());
    EXPECT_EQ(row.accessibleDescription(), QString());
  }
  ImageLoader::setShared(previous);
  std::error_code ignored;
  // The overload with an error code does not throw, so a folder that cannot be removed does not
  // fail the test.
  std::filesystem::remove_all(folder, ignored);
}

TEST_F(SessionListScreenTest, ThePublishMenuFollowsTheRoleAndItsListOpensAfterAPublish) {
  // Role 0 gets no publish button; role 3, shown next in the same window, gets exactly one.
  auto parent = show(0);
  EXPECT_TRUE(parent->navigationItem()->rightBarButtonItems().empty());
  auto staff = show(3);
  ASSERT_EQ(staff->navigationItem()->rightBarButtonItems().size(), 1u);
  staff->navigationItem()->rightBarButtonItems().front()->action();
  QKLSessionListPublishView* menu = staff->publishView();
  EXPECT_EQ(menu->viewType(), 1);
  EXPECT_TRUE(menu->isVisible());
  // Jumps to the end of the opening animation, so the constraint can be compared with its final
  // value of 0 without waiting.
  menu->finishAnimations();
  EXPECT_EQ(menu->actionVIewTopConstraint(), 0);
  menu->actionNotice();
  EXPECT_TRUE(menu->isDismissing());
  test::settle();
  ASSERT_FALSE(made_.empty());
  EXPECT_EQ(made_.back()->name, "QKLSendNotificationController");
  // at() throws when the route value was not passed and std::get throws when it has another type,
  // so this line checks presence and type as well as the number.
  EXPECT_EQ(std::get<int64_t>(made_.back()->values.at("notificationType")), 1);
  // The list to open afterwards is remembered at the moment of choosing, before it is known
  // whether the user will publish.
  EXPECT_EQ(staff->destinationController(), "QKLSchoolNoticeController");
  // Coming back without a publish opens nothing; after one, the notice list opens by itself.
  staff->navigationController()->popViewController(false);
  test::settle();
  EXPECT_EQ(made_.back()->name, "QKLSendNotificationController");
  staff->navigationItem()->rightBarButtonItems().front()->action();
  menu->actionNotice();
  // Stands in for the publish screen reporting success. center_ owns the very channel that show()
  // handed to the model, so the model hears it while the other screen is on top.
  center_.postNoticeChannel().leadingTerminal().sendNext(std::make_shared<QKLUnifiedNotice>());
  staff->navigationController()->popViewController(false);
  test::settle();
  EXPECT_EQ(made_.back()->name, "QKLSchoolNoticeController");
  // Both the remembered list and the flag are used up by the opening, so a later return to this
  // tab does not open the list again.
  EXPECT_FALSE(staff->destinationController());
  EXPECT_FALSE(staff->viewModel()->needPush());
  EXPECT_NE(std::find(events_.begin(), events_.end(), "20000_01"), events_.end());
}

TEST_F(SessionListScreenTest, TapsOpenScreensAndLinksAndOneToOneRowsCanBeDeleted) {
  // The group must be in place before chatWith(), because that call logs in.
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {}, {}})};
  chatWith({"20011"});
  auto screen = show(1);
  // Rows are addressed from the end: rows - 1 is the one-to-one chat, rows - 2 the group and rows
  // - 4 the web row. This keeps the test independent of how many plugins the role has.
  const int rows = screen->numberOfRows(*screen->tableView(), 0);
  ASSERT_EQ(titles(*screen).back(), "李妈妈");
  screen->didSelectRow(*screen->tableView(), IndexPath{0, rows - 2});  // the group
  test::settle();
  ASSERT_FALSE(made_.empty());
  EXPECT_EQ(made_.back()->name, "QKLChatViewController");
  EXPECT_EQ(std::get<std::string>(made_.back()->values.at("chatter")), "class301");
  EXPECT_TRUE(std::get<bool>(made_.back()->values.at("isGroup")));
  EXPECT_EQ(made_.back()->title(), "三年级一班");
  screen->navigationController()->popViewController(false);
  // The web row opens its link, clears its count and pushes nothing.
  const size_t pushed = made_.size();
  screen->didSelectRow(*screen->tableView(), IndexPath{0, rows - 4});
  EXPECT_EQ(opened_, std::vector<std::string>{"https://web.local/plain.html"});
  EXPECT_EQ(counts_->cleared, std::vector<std::string>{"main.campus"});
  EXPECT_EQ(made_.size(), pushed);
  EXPECT_EQ(events_.back(), "sessionList_item_touched:校园风采");
  // Only the one-to-one row offers deletion.
  EXPECT_EQ(screen->showEditMenu(rows - 2, QPoint()), nullptr);
  QMenu* menu = screen->showEditMenu(rows - 1, QPoint());
  ASSERT_NE(menu, nullptr);
  // The first entry of the menu is the deletion; triggering it stands for the user's choice,
  // without opening the menu on screen.
  menu->actions().front()->trigger();
  test::settle();
  EXPECT_EQ(screen->numberOfRows(*screen->tableView(), 0), rows - 1);
  EXPECT_EQ(titles(*screen).back(), "三年级一班");
  EXPECT_TRUE(chat_->client()->conversations().empty() || chat_->conversationPlugins()->size() == 1);
}

// The one-to-one conversations a list shows, in its order.
template <class Model>
std::vector<std::string> deletableChatters(const Model& model) {
  std::vector<std::string> out;
  for (int64_t row = 0; row < model.sessionCount(); ++row) {
    if (auto chatter = model.chatterToDeleteWithIndexPath(row)) out.push_back(*chatter);
  }
  return out;
}

TEST_F(SessionListScreenTest, ADeletionChosenAfterTheRowsMovedDeletesTheConversationItsMenuWasOpenedOn) {
  // Later than the times chatWith() uses, so each arriving message is newer than the stored ones
  // and lifts its conversation to the top.
  int64_t time = 1'800'000'000'000;
  auto arrive = [&](const std::string& chatter) {
    auto message = std::make_shared<ImMessage>();
    // The id uses the time before it advances, so repeated messages from one chatter still get
    // different ids.
    message->messageId = chatter + "-" + std::to_string(time);
    message->from = message->conversationChatter = chatter;
    message->timestamp = time += 1000;
    message->messageBodies = {makeTextBody("又来了")};
    client_->receive(message);
    test::settle();
  };
  chatWith({"20011", "20012"});
  auto screen = show(1);
  ASSERT_EQ(deletableChatters(*screen->viewModel()), (std::vector<std::string>{"20012", "20011"}));
  // The last row is 20011, the older of the two conversations; the menu is opened on it but
  // nothing is chosen yet.
  QMenu* menu = screen->showEditMenu(screen->numberOfRows(*screen->tableView(), 0) - 1, QPoint());
  ASSERT_NE(menu, nullptr);
  arrive("20011");  // its row moves up while the menu is open
  ASSERT_EQ(deletableChatters(*screen->viewModel()), (std::vector<std::string>{"20011", "20012"}));
  // The last row now belongs to 20012. Deleting by row number would remove that one, so the menu
  // has to hold on to the chatter it was opened for.
  menu->actions().front()->trigger();
  test::settle();
  EXPECT_EQ(deletableChatters(*screen->viewModel()), std::vector<std::string>{"20012"});

  // The conversation list does the same.
  arrive("20013");
  arrive("20014");
  auto list = registry_.instantiate<QKLChatListViewController>("QKLChatListViewController");
  screen->navigationController()->pushViewController(list, false);
  test::settle();
  ASSERT_EQ(deletableChatters(*list->viewModel()), (std::vector<std::string>{"20014", "20013", "20012"}));
  // This list holds conversations alone, so row 2 is the third one, 20012. After its new message
  // it sits in row 0 and row 2 is 20013, which must survive.
  menu = list->showEditMenu(2, QPoint());
  ASSERT_NE(menu, nullptr);
  arrive("20012");
  ASSERT_EQ(deletableChatters(*list->viewModel()), (std::vector<std::string>{"20012", "20014", "20013"}));
  menu->actions().front()->trigger();
  test::settle();
  EXPECT_EQ(deletableChatters(*list->viewModel()), (std::vector<std::string>{"20014", "20013"}));
  EXPECT_EQ(list->numberOfRows(*list->tableView(), 0), 2);
}

TEST_F(SessionListScreenTest, PortalBannersAreKeptAfterAFetchThatBroughtSomeAndFetchedAgainWhenThePortalChanged) {
  int64_t banners = 0;
  int fetches = 0;
  std::vector<QWidget*> kept;
  Subject<bool> portalChanged;
  QWidget* strip = nullptr;
  // Supplies a banner strip whose fetch finishes inside the call and whose count is read from a
  // local variable, so the test decides how many banners each fetch brings.
  customise_ = [&](ChatScreenServices& services) {
    services.makeBanner = [&](uint64_t type, std::function<void(const std::string&)>) {
      EXPECT_EQ(type, 1u);
      BannerStrip made;
      made.view = strip = new QWidget();
      made.fetch = [&](std::function<void()> done) {
        ++fetches;
        done();
      };
      // Reads the variable at the time of the call, so raising banners to 1 is enough for the next
      // fetch to have something to show.
      made.count = [&] { return banners; };
      return made;
    };
    services.keepPortalBanners = [&](QWidget* view) { kept.push_back(view); };
    services.portalBannersChanged = [&] { return portalChanged.signal(); };
  };
  auto screen = show(3);
  // The first fetch brings nothing, so the strip is neither kept nor placed above the table.
  EXPECT_EQ(fetches, 1);
  EXPECT_TRUE(kept.empty()) << "nothing to keep";
  EXPECT_EQ(screen->tableView()->tableHeaderView(), nullptr);

  // The staff settings changed the portal's picture.
  banners = 1;
  portalChanged.sendNext(true);
  test::settle();
  EXPECT_EQ(fetches, 2);
  ASSERT_EQ(kept.size(), 1u);
  // The second fetch reuses the strip made for the first one; it is the same widget that is kept
  // and becomes the table header.
  EXPECT_EQ(kept[0], strip);
  EXPECT_EQ(screen->tableView()->tableHeaderView(), strip);
}

TEST_F(SessionListScreenTest, AChatOpenedElsewhereOpensInTheMessagesTab) {
  // A messages tab outside a tab bar takes no chat, and the caller opens none either.
  auto alone = show(1);
  auto caller = std::make_shared<ViewController>();
  // True tells the caller that the request was taken care of, even though no chat opens here.
  EXPECT_TRUE(QKLSessionListViewController::gotoChatViewControllerWithController(caller.get(), "李妈妈", "20011", false));
  // Opening a chat is not immediate, so the test waits a moment before it concludes that nothing
  // was pushed.
  QTest::qWait(50);
  EXPECT_EQ(alone->navigationController()->topViewController(), alone);
  // The call is given no messages screen and finds it by itself, so the first one is released
  // before another is built.
  window_.setRootViewController(nullptr);
  alone.reset();

  auto screen = show(1);
  auto messages = std::make_shared<NavigationController>(screen);
  auto contactsRoot = std::make_shared<ViewController>();
  auto contacts = std::make_shared<NavigationController>(contactsRoot);
  auto tabs = std::make_shared<TabBarController>();
  tabs->setViewControllers({messages, contacts});
  window_.setRootViewController(tabs);
  // The other tab is selected first, so that the switch back to index 0 can be observed.
  tabs->setSelectedIndex(1);
  auto group = std::make_shared<ViewController>();
  auto contact = std::make_shared<ViewController>();
  contacts->pushViewController(group, false);
  test::settle();  // as a person does: one push a turn
  contacts->pushViewController(contact, false);
  test::settle();

  ASSERT_TRUE(QKLSessionListViewController::gotoChatViewControllerWithController(contact.get(), "李妈妈", "20011", false));
  EXPECT_EQ(tabs->selectedIndex(), 0);
  EXPECT_EQ(contacts->viewControllers().size(), 1u) << "the caller's stack went back to its root at once";
  // The tab change and the pop happen within the call, but the chat is pushed later, hence the
  // polling. Two controllers are the messages screen and the chat.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages->viewControllers().size() == 2; }, 2000));
  auto* chat = dynamic_cast<OtherScreen*>(messages->topViewController().get());
  ASSERT_TRUE(chat);
  EXPECT_EQ(chat->name, "QKLChatViewController");
  EXPECT_EQ(std::get<std::string>(chat->values.at("chatter")), "20011");
  EXPECT_FALSE(std::get<bool>(chat->values.at("isGroup")));
  EXPECT_EQ(chat->title(), "李妈妈");
  EXPECT_EQ(contacts->topViewController(), contactsRoot);

  // Opened from a screen of the messages tab itself (its address book), Back lands on the tab.
  messages->popToRootViewController(false);
  auto book = std::make_shared<ViewController>();
  auto person = std::make_shared<ViewController>();
  messages->pushViewController(book, false);
  test::settle();
  messages->pushViewController(person, false);
  test::settle();
  ASSERT_TRUE(QKLSessionListViewController::gotoChatViewControllerWithController(person.get(), "李妈妈", "20011", false));
  // The stack held three controllers: the tab, the book and the person. It drops to two once both
  // are popped and the chat is pushed straight onto the tab.
  ASSERT_TRUE(QTest::qWaitFor([&] { return messages->viewControllers().size() == 2; }, 2000));
  EXPECT_EQ(messages->viewControllers().front(), screen);
  EXPECT_TRUE(dynamic_cast<OtherScreen*>(messages->topViewController().get()));

  // Without a messages tab the caller opens the chat itself.
  window_.setRootViewController(nullptr);
  tabs.reset();
  messages.reset();
  screen.reset();
  test::settle();
  EXPECT_FALSE(QKLSessionListViewController::gotoChatViewControllerWithController(contact.get(), "李妈妈", "20011", false));
}

}  // namespace
}  // namespace qkl
