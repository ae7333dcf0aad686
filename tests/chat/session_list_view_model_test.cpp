// The messages tab's view model: the merge of service rows and conversations, the fetch, counts,
// texts, icons, destinations, deletion and the cache.

#include "chat/QKLChatListViewModel.h"
#include "chat/QKLSessionListViewModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "channels/QKLChannelCenter.h"
#include "chat/SessionCountSource.h"
#include "common/BadgeCount.h"
#include "foundation/ReplaySubject.h"
#include "foundation/Uuid.h"
#include "foundation/VirtualMainQueue.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/notices/NoticesTypes.h"
#include "protocol/vq/VQPluginExtension.h"
#include "protocol/vq/VqTypes.h"
#include "storage/DraftManager.h"
#include "storage/FakeKeyValueStore.h"
#include "storage/QKLStorageManager.h"

namespace qkl::testing {
namespace {

using Model = QKLSessionListViewModel;

// The value and the content are optional separately, so a record can exist without either. The
// badge table at the end relies on telling a missing value from a missing record.
std::shared_ptr<VQCount> count(const std::string& key, int32_t type, std::optional<std::string> value,
                               std::optional<std::string> content = std::nullopt, int64_t time = 0) {
  return VQCount::initWithKey(key, type, std::move(value), std::move(content), time);
}

// The count and the jump address are set only when given, so a plain row has these fields unset
// rather than set to something blank.
std::shared_ptr<VQPlugin> plugin(const std::string& key, const std::string& title, std::shared_ptr<VQCount> c = nullptr,
                                 std::optional<std::string> jumpUrl = std::nullopt) {
  auto made = std::make_shared<VQPlugin>();
  made->setKey(key);
  made->setTitle(title);
  if (c) made->setCount(c);
  if (jumpUrl) made->setJumpUrl(*jumpUrl);
  return made;
}

// The id is made of the chatter and the time, so two messages of one chatter need different times
// to stay distinct. The sender is the chatter, which makes it a message to the user.
ImMessagePtr message(const std::string& chatter, int type, int64_t time, const std::string& text) {
  auto made = std::make_shared<ImMessage>();
  made->messageId = chatter + "-" + std::to_string(time);
  made->from = chatter;
  made->conversationChatter = chatter;
  made->messageType = type;
  made->timestamp = time;
  made->messageBodies = {makeTextBody(text)};
  return made;
}

// The push manager as the tab reads it: counts by key, the combined notice record, the channel.
class ScriptedCounts : public SessionCountSource {
 public:
  // The result is a list holding the one stored record, or null for a key without one; it is not
  // an empty list.
  Counts fetchUserCountWithKey(const std::string& key) const override {
    auto it = stored.find(key);
    return it == stored.end() ? nullptr : std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, it->second);
  }
  // Null until a test sets it. Once set, the notice row shows this record in preference to the one
  // stored under its own key.
  std::shared_ptr<VQCount> totalNoticeCount() const override { return total; }
  // The key is logged for the test and the record is stored, so a later fetch by the same key
  // returns what was pushed here.
  void updatePushDataWithUserCount(const std::shared_ptr<VQCount>& c) override {
    updated.push_back(c->key().value_or(""));
    stored[c->key().value_or("")] = c;
  }
  void syncPush() override { ++syncs; }
  void noticeTabbarToUpdateRedDot() override { ++dots; }
  Signal<Counts> remoteNoticePluginFeed() const override { return feed.signal(); }
  void clearPluginKey(const std::string& key) override { cleared.push_back(key); }

  // Tests also write here directly, which changes what a fetch returns without leaving an entry in
  // `updated`.
  std::map<std::string, std::shared_ptr<VQCount>> stored;
  std::shared_ptr<VQCount> total;
  std::vector<std::string> updated;
  std::vector<std::string> cleared;
  int syncs = 0;
  int dots = 0;
  // The capacity of one hands a subscriber that comes after a send the latest list and none of the
  // earlier ones.
  ReplaySubject<Counts> feed{1};
};

class SessionListViewModelTest : public ::testing::Test {
 protected:
  SessionListViewModelTest() {
    // This comes first, so that the storage and the chat manager are created with the virtual
    // queue in place. Delayed work then follows virtual time and no test has to sleep.
    previous_ = MainQueue::setCurrent(queue_);
    // A fresh folder name for each fixture keeps one test's stored rows from turning up as
    // another's cached list.
    folder_ = std::filesystem::temp_directory_path() / ("qkl-chat-" + lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    storage_->setUserDB(FakeKeyValueStore::create("user"));
    // The drafts are handed the storage by reference, so the storage must exist first. As it is
    // also declared first, it is destroyed after them.
    drafts_ = std::make_unique<DraftManager>(*storage_);
    QKLChatManager::Environment chat;
    chat.client = client_;
    // The store is looked up when the manager asks for it, not captured here, so it follows a
    // change of the user's database.
    chat.userStore = [this] { return storage_->userDB(); };
    chat.loginUserId = [] { return std::optional<int64_t>(20001); };
    chat.appKeyProduction = "school.local";
    chat.imPassword = "configured";
    chat_ = QKLChatManager::create(chat);
    user_->setRole(1);
  }
  ~SessionListViewModelTest() override {
    chat_.reset();
    MainQueue::setCurrent(previous_);
    std::error_code ignored;
    // The overload taking an error code does not throw, so a folder that can't be removed does not
    // end the run from inside the destructor.
    std::filesystem::remove_all(folder_, ignored);
  }

  // The model gets raw pointers to the storage, the drafts and the channels, and lambdas that hold
  // `this`. It must not outlive the fixture; the tests keep their models as locals for that
  // reason.
  SessionListServices services() {
    SessionListServices s;
    s.sender = [this](std::shared_ptr<ProtocolStruct> request) {
      ++requests_;
      // A set error wins over any rows, so a test can make one fetch fail and bring the same rows
      // back by resetting it.
      if (error_) return Signal<std::shared_ptr<ProtocolStruct>>::error(*error_);
      auto reply = std::make_shared<VQGetMainPluginListRsp>();
      // An unset `plugins_` leaves the reply without a list, while an empty vector gives it a list
      // of no rows. The model's handling of both is tested. The vector is copied for each reply,
      // but the plugins in it are shared between replies.
      if (plugins_) reply->setPluginList(std::make_shared<std::vector<std::shared_ptr<VQPlugin>>>(*plugins_));
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply);
    };
    s.storage = storage_.get();
    s.drafts = drafts_.get();
    s.counts = counts_;
    s.chat = chat_;
    s.postHomeworkChannel = &center_.postHomeworkChannel();
    s.postNoticeChannel = &center_.postNoticeChannel();
    // The user is asked for on each call, so a role changed between two calls counts at once for a
    // model that already exists.
    s.loginUser = [this] { return user_; };
    s.avatarOfUser = [](int64_t id) -> std::optional<std::string> {
      // Only this contact has a picture address, which lets one test compare a remote avatar with
      // the local fallback.
      if (id == 20011) return std::string("http://img.local/20011.jpg");
      return std::nullopt;
    };
    s.openURL = [this](const std::string& url) { opened_.push_back(url); };
    s.statistic = [this](const std::string& id, const std::map<std::string, std::string>&) { events_.push_back(id); };
    return s;
  }
  // Signs in to the fake IM with `conversations` one-to-one conversations of one unread message each.
  void chatWith(std::vector<std::string> chatters) {
    int64_t time = 1'000'000;
    // Each chatter's message is one second newer than the one before: 1,001,000, then 1,002,000
    // and so on. The last chatter named is therefore the newest and comes first among the
    // contacts.
    for (const auto& chatter : chatters) client_->addStored(message(chatter, kImChat, time += 1000, "你好" + chatter), true, false);
    // Signing in comes after the messages are stored, and draining the queue lets the manager
    // finish before a model is built on its rows.
    chat_->asyncLogin();
    queue_->runUntilIdle();
  }
  // The queue is drained before returning because the subscription refers to the local `failed`.
  // Draining does not move the virtual clock, so work the model has delayed is still waiting
  // afterwards.
  std::optional<Error> fetch(Model& model) {
    std::optional<Error> failed;
    model.fetchSessionList().subscribe([](const auto&) {}, [&](const Error& e) { failed = e; }, [] {});
    queue_->runUntilIdle();
    return failed;
  }
  // Red runs are put in angle brackets, so a single string comparison checks wording and colour
  // together: a red mark followed by plain text reads `<[草稿]>明天见`.
  static std::string text(const Model::Text& runs) {
    std::string out;
    for (const auto& run : runs) out += run.red ? "<" + run.text + ">" : run.text;
    return out;
  }
  static std::vector<std::string> titles(const Model& model) {
    std::vector<std::string> out;
    // A contact the address book does not know has no title: its chatter stands in.
    for (int64_t i = 0; i < model.sessionCount(); ++i) {
      const std::string title = text(model.titleForIndexPath(i));
      out.push_back(title.empty() ? (*model.sessionListV2().value())[static_cast<size_t>(i)]->chatterId().value_or("?") : title);
    }
    return out;
  }

  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<DraftManager> drafts_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<QKLChatManager> chat_;
  std::shared_ptr<ScriptedCounts> counts_ = std::make_shared<ScriptedCounts>();
  QKLChannelCenter center_;
  std::shared_ptr<QKLUserInfo> user_ = std::make_shared<QKLUserInfo>();
  // Two service rows are the default, so in most tests here the conversations begin at row 2.
  std::optional<std::vector<std::shared_ptr<VQPlugin>>> plugins_ =
      std::vector<std::shared_ptr<VQPlugin>>{plugin("main.classNotice", "班级通知"), plugin("main.homework", "作业")};
  std::optional<Error> error_;
  int requests_ = 0;
  std::vector<std::string> opened_;
  std::vector<std::string> events_;
};

// The threshold is checked from both sides, with two conversations left as they are and three
// folded.
TEST_F(SessionListViewModelTest, ConversationsFollowTheServiceRowsAndThreeOrMoreFoldIntoOneRow) {
  struct Case {
    std::vector<std::string> chatters;
    std::vector<std::string> titles;
    std::string lastSubtitle;
  };
  // With two chats there are 2 + 2 = 4 rows and the last is the older contact, 20011. With three
  // there are 2 + 1 = 3 rows, and the folded one shows the text of the newest, 20013.
  const Case cases[] = {
      {{"20011", "20012"}, {"班级通知", "作业", "20012", "20011"}, "你好20011"},
      {{"20011", "20012", "20013"}, {"班级通知", "作业", "聊天列表"}, "你好20013"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chatters.size());
    // A new client and a new manager are made for each case. Otherwise the conversations of the
    // first would still be there and the second would count more than three.
    client_ = std::make_shared<FakeImClient>();
    QKLChatManager::Environment env;
    env.client = client_;
    env.loginUserId = [] { return std::optional<int64_t>(20001); };
    env.imPassword = "configured";
    chat_ = QKLChatManager::create(env);
    chatWith(c.chatters);
    Model model(services());
    ASSERT_FALSE(fetch(model));
    std::vector<std::string> expected = c.titles;
    EXPECT_EQ(titles(model), expected);
    const int64_t last = model.sessionCount() - 1;
    EXPECT_EQ(text(model.subTitleForIndexPath(last)), c.lastSubtitle);
    // Two conversations produce no folded row, so the checks that follow have nothing to look at
    // in that case.
    if (c.chatters.size() < 3) continue;
    // Three conversations with one unread message each add up to 3 on the folded row.
    EXPECT_EQ(model.badgeNumberWithIndexPath(last)->value(), "3");
    EXPECT_EQ(model.iconWithIndexPath(last), (Model::Icon{Model::Icon::kImage, "", "icon_chat"}));
    EXPECT_EQ(model.desControllerWithIndexPath(last)->className, "QKLChatListViewController");
    // The chat manager's rows stay conversations, and merging again does not add to the sum.
    const QKLChatManager::Rows rows = chat_->conversationPlugins();
    for (const auto& row : *rows) EXPECT_TRUE(row->isConversation() && !row->isCollection());
    // Merging has to start from the conversations again. If it added to the folded row's own
    // count, the 3 would grow to 6 and then 9.
    model.appendConversationPlugins();
    model.appendConversationPlugins();
    EXPECT_EQ(model.badgeNumberWithIndexPath(last)->value(), "3");
  }
}

TEST_F(SessionListViewModelTest, OfEqualTimesTheFirstConversationBecomesTheChatRowWithoutACountWhenNoneHasOne) {
  // Groups without messages give conversations that have neither a time to sort by nor anything
  // unread, so all three tie.
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {}, {}}),
                           std::make_shared<ImGroup>(ImGroup{"class302", "三年级二班", {}, {}}),
                           std::make_shared<ImGroup>(ImGroup{"class303", "三年级三班", {}, {}})};
  // No contacts are added; the call is here for the sign-in, which brings the three groups in.
  chatWith({});
  Model model(services());
  ASSERT_FALSE(fetch(model));
  ASSERT_EQ(model.sessionCount(), 3);
  auto row = (*model.sessionListV2().value())[2];
  EXPECT_TRUE(row->isCollection());
  // With equal times the folded row has to stand for the manager's first conversation, so the
  // choice does not depend on chance.
  EXPECT_EQ(row->chatterId(), chat_->conversationPlugins()->front()->chatterId());
  // When no conversation has a count the folded row has no record at all, rather than one saying
  // zero.
  EXPECT_EQ(model.badgeNumberWithIndexPath(2), nullptr);
}

TEST_F(SessionListViewModelTest, SchoolNoticeGivesNoRowButItsCountsReachThePushManagerAndTheNoticeRow) {
  // The record comes inside the plugin reply. It must reach the push manager although the row
  // carrying it is not shown.
  plugins_->push_back(plugin("main.schoolNotice", "校园通知", count("main.schoolNotice", 2, "4", "校园开放日")));
  counts_->total = count("main.classNotice", 2, "6", "全部通知");
  Model model(services());
  ASSERT_FALSE(fetch(model));
  EXPECT_EQ(counts_->updated, std::vector<std::string>{"main.schoolNotice"});
  // Fetching only schedules the push sync. It is still pending after the drain and runs once the
  // virtual clock has moved 200 ms.
  EXPECT_EQ(counts_->syncs, 0);
  queue_->advance(std::chrono::milliseconds(200));
  EXPECT_EQ(counts_->syncs, 1);
  EXPECT_EQ(titles(model), (std::vector<std::string>{"班级通知", "作业"}));
  // The row's own key now holds 2, while the combined record says 6. The checks below expect 6 and
  // its text, so the combined record takes precedence.
  counts_->stored["main.classNotice"] = count("main.classNotice", 2, "2", "班级的");
  EXPECT_EQ(model.badgeNumberWithIndexPath(0)->value(), "6");
  EXPECT_EQ(text(model.subTitleForIndexPath(0)), "全部通知");
  EXPECT_EQ(text(model.subTitleForIndexPath(1)), "暂无数据");
  // A pushed count of another key reaches its row only.
  counts_->feed.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count("main.homework", 2, "9", "新作业")));
  // Nothing is drained between the send and this check, so a pushed count has to be applied within
  // the send itself.
  EXPECT_EQ((*model.sessionListV2().value())[1]->count()->value(), "9");
  // This compares pointers: the notice row must still hold the very record the push manager gave,
  // not a copy or the homework record.
  EXPECT_EQ((*model.sessionListV2().value())[0]->count(), counts_->total);
}

// Three kinds of unhelpful answer are tried on one model: an error, a reply without a list, and a
// list with no rows.
TEST_F(SessionListViewModelTest, FailuresAndEmptyRepliesKeepTheRowsShown) {
  chatWith({"20011"});
  Model model(services());
  ASSERT_FALSE(fetch(model));
  ASSERT_EQ(model.sessionCount(), 3);
  error_ = Error{"app", -1004, "down", {}};
  EXPECT_EQ(fetch(model)->code, -1004);
  // The two service rows and the one conversation from the first fetch are still there, so a
  // failed fetch must not clear the list on its way.
  EXPECT_EQ(model.sessionCount(), 3);
  error_.reset();
  plugins_ = std::nullopt;  // no list at all
  ASSERT_FALSE(fetch(model));
  EXPECT_EQ(model.sessionCount(), 3);
  plugins_ = std::vector<std::shared_ptr<VQPlugin>>{};
  ASSERT_FALSE(fetch(model));
  // Merging again shows whether the service rows were kept as well as displayed. Had the empty
  // list replaced them, only the conversation would remain and the count would be 1.
  model.appendConversationPlugins();
  EXPECT_EQ(model.sessionCount(), 3) << "an empty list keeps the rows shown";
}

TEST_F(SessionListViewModelTest, OutOfRangeRowsGiveNeutralAnswers) {
  // The model has fetched nothing and has no rows, so row 0 is as far out of range as -1 and 5.
  Model model(services());
  for (int64_t row : {-1, 0, 5}) {
    EXPECT_TRUE(model.titleForIndexPath(row).empty());
    EXPECT_EQ(text(model.subTitleForIndexPath(row)), "暂无数据");
    EXPECT_EQ(model.badgeNumberWithIndexPath(row), nullptr);
    EXPECT_EQ(model.iconWithIndexPath(row).kind, Model::Icon::kNone);
    EXPECT_FALSE(model.desControllerWithIndexPath(row));
    EXPECT_FALSE(model.canEditingWithIndexPath(row));
    // There is no result to check here; the call has to return without touching the empty list.
    model.deleteConversationAtIndexPath(row);
  }
}

TEST_F(SessionListViewModelTest, OfflineMarksDraftsIconsAndEditing) {
  // One group and one contact stay below the three that would be folded, so both keep rows of
  // their own.
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {}, {}})};
  chatWith({"admin"});
  Model model(services());
  ASSERT_FALSE(fetch(model));
  // The group stands before the contact although it has no message and the contact has one, so
  // time alone does not decide the order here.
  ASSERT_EQ(titles(model), (std::vector<std::string>{"班级通知", "作业", "三年级一班", "管理员"}));
  drafts_->setDraft(std::string("明天见"), "admin");
  EXPECT_EQ(text(model.subTitleForIndexPath(3)), "<[草稿]>明天见");
  // A group without a last message gets a text of its own, different from the placeholder of a
  // service row without data.
  EXPECT_EQ(text(model.subTitleForIndexPath(2)), "暂无聊天记录");
  EXPECT_EQ(model.iconWithIndexPath(3).imageName, "avatar_default");
  const Model::Icon group = model.iconWithIndexPath(2);
  // The row may already carry an icon name from the chat manager. If it does not, the name derived
  // from the group's id is expected.
  EXPECT_EQ(group.imageName, chat_->conversationPlugins()->front()->iconName().value_or(Model::groupIconName("class301")));
  // Two strings built separately from the same id must give the same name, so a group's icon
  // depends on the id's text and does not change between calls.
  EXPECT_EQ(Model::groupIconName("class301"), Model::groupIconName(std::string("class301")));
  // Group rows can't be edited away, while the contact's row can.
  EXPECT_FALSE(model.canEditingWithIndexPath(2));
  EXPECT_TRUE(model.canEditingWithIndexPath(3));
  chat_->logout();
  // The title takes on the offline mark only after the queue has delivered the sign-out.
  queue_->runUntilIdle();
  EXPECT_EQ(text(model.titleForIndexPath(3)), "<[离线]>管理员");
  // Service rows don't depend on the chat connection, so they carry no mark.
  EXPECT_EQ(text(model.titleForIndexPath(0)), "班级通知");
}

TEST_F(SessionListViewModelTest, AContactsAvatarIsLoadedWithThePlaceholder) {
  // The second contact is the newer one, so 20077 is row 2 and 20011 is row 3.
  chatWith({"20011", "20077"});
  Model model(services());
  ASSERT_FALSE(fetch(model));
  // A known avatar gives a remote icon with the default picture as its placeholder. Without one,
  // as in the next check, the default picture is the icon itself.
  EXPECT_EQ(model.iconWithIndexPath(3), (Model::Icon{Model::Icon::kURL, "http://img.local/20011.jpg", "avatar_default"}));
  EXPECT_EQ(model.iconWithIndexPath(2), (Model::Icon{Model::Icon::kImage, "", "avatar_default"}));
  EXPECT_EQ(model.iconWithIndexPath(1).imageName, "icon_homework");
}

TEST_F(SessionListViewModelTest, DeletingRemovesOnlyThatRowByPosition) {
  Model model(services());
  // Two rows without a title whose count records match are equal rows.
  auto first = std::make_shared<VQPluginExtension>();
  first->setKey(std::string(Model::kChatKey));
  first->setIsConversation(true);
  first->setChatterId(std::string("20011"));
  // The copy differs from the first row only in its chatter, which the equality does not look at.
  auto second = std::make_shared<VQPluginExtension>(*first);
  second->setChatterId(std::string("20012"));
  ASSERT_TRUE(first->isEqual(*second));
  model.setSessionListV2(std::make_shared<Model::Rows>(Model::Rows{first, second}));
  // Removing by equality would match both rows. Removing position 1 leaves 20011, as the checks
  // below require.
  model.deleteConversationAtIndexPath(1);
  ASSERT_EQ(model.sessionCount(), 1);
  EXPECT_EQ((*model.sessionListV2().value())[0]->chatterId(), "20011");
}

TEST_F(SessionListViewModelTest, DestinationsByKeyAndRole) {
  // The order matters: the case table refers to these nine rows by index, from the address book at
  // 0 to the key without a screen at 8.
  plugins_ = std::vector<std::shared_ptr<VQPlugin>>{
      plugin("main.addressbook", "通讯录"),       plugin("main.homework", "作业"),
      plugin("main.homeworkCount", "作业统计"),   plugin("main.score", "成绩"),
      plugin("main.classNotice", "通知"),         plugin("main.behavior", "表现"),
      plugin("main.behaviorCount", "表现统计"),   plugin("main.web", "网页", nullptr, "https://web.local/a"),
      plugin("main.none", "无")};
  Model model(services());
  ASSERT_FALSE(fetch(model));
  // Nobody has signed in to the chat here, so merging adds no conversation rows and the indices
  // stay as listed.
  model.appendConversationPlugins();
  struct Case {
    int64_t row;
    int32_t role;
    std::string className;  // "" for none
    std::string event;
  };
  // Row 2 opens for role 3 but not for role 1, and row 3 for role 2 but not for role 1. Row 7
  // leads to a web address and therefore gives no screen. Row 8 has a key that leads nowhere.
  const Case cases[] = {
      {0, 1, "ContactAndCallViewController", ""},  {1, 2, "HomeworkViewController", "20000_02"},
      {2, 3, "HomeworkStatisticsController", ""},  {2, 1, "", ""},
      {3, 2, "QKLReportParentController", "20000_05"}, {3, 1, "", ""},
      {4, 1, "QKLSchoolNoticeController", "20000_03"}, {5, 1, "QKLBehaveBrowseViewController", "20000_04"},
      {6, 3, "QKLCount4BehaviorController", ""},   {7, 1, "", ""},
      {8, 1, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    user_->setRole(c.role);
    // The events are cleared for each case, so the first one left belongs to the call just made.
    events_.clear();
    auto destination = model.desControllerWithIndexPath(c.row);
    EXPECT_EQ(destination ? destination->className : "", c.className);
    EXPECT_EQ(events_.empty() ? "" : events_.front(), c.event);
  }
  // Across the whole loop the address is opened once and the plugin key cleared once, both by row
  // 7, so the other rows must not cause either.
  EXPECT_EQ(opened_, std::vector<std::string>{"https://web.local/a"});
  EXPECT_EQ(counts_->cleared, std::vector<std::string>{"main.web"});
  EXPECT_TRUE(model.needClearDotWhenSelectedWithIndexPath(7));
  user_->setRole(1);
  EXPECT_FALSE(model.desControllerWithIndexPath(2)) << "statistics open nothing for a teacher";
}

TEST_F(SessionListViewModelTest, ConversationRowsOpenTheChat) {
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {}, {}})};
  chatWith({"20011"});
  Model model(services());
  ASSERT_FALSE(fetch(model));
  auto group = model.desControllerWithIndexPath(2);
  ASSERT_TRUE(group);
  // The whole destination is compared, so a wrong value in any of its fields fails here, not just
  // a wrong screen name.
  EXPECT_EQ(*group, (Model::Destination{"QKLChatViewController", "三年级一班", std::nullopt, false, "class301", true}));
  EXPECT_EQ(model.desControllerWithIndexPath(3)->chatter, "20011");
  // Asking for a destination also reports the event: two calls give two entries. Code that only
  // wants to know where a row leads would be counted as an opening.
  EXPECT_EQ(events_, (std::vector<std::string>{"20000_07", "20000_07"}));
}

TEST_F(SessionListViewModelTest, PublishedWorkSetsNeedPushAndTheRowsComeBackFromTheStore) {
  // An announcement older than the view model is not taken for a new one.
  center_.postHomeworkChannel().leadingTerminal().sendNext(std::shared_ptr<QKLHomework>());
  {
    // The inner block ends the first model before the second is made, so what the second one shows
    // without a fetch has to come from the store.
    chatWith({"20011"});
    Model model(services());
    EXPECT_FALSE(model.needPush());
    ASSERT_FALSE(fetch(model));
    center_.postNoticeChannel().leadingTerminal().sendNext(std::make_shared<QKLUnifiedNotice>());
    // The notice sets the flag within the send, with no drain in between. It is also stored, as
    // the restored model shows further down.
    EXPECT_TRUE(model.needPush());
    // A changed conversation merges again and recomputes the tab dots.
    chat_->conversationChangedChannel().leadingTerminal().sendNext(true);
    // The tab dots were not recomputed by building the model or by the fetch, so this one call
    // belongs to the changed conversation.
    EXPECT_EQ(counts_->dots, 1);
  }
  Model restored(services());
  // The conversation's row comes back along with the service rows.
  EXPECT_EQ(titles(restored), (std::vector<std::string>{"班级通知", "作业", "20011"}));
  EXPECT_TRUE(restored.needPush());
  ASSERT_TRUE(restored.pluginListV2());
  // The service rows are kept as a list of their own: two entries here, although three rows are
  // shown.
  EXPECT_EQ(restored.pluginListV2()->size(), 2u);
}

TEST_F(SessionListViewModelTest, TheConversationListFollowsChangesWithOfflineMarksDraftsAndTimes) {
  client_->serverGroups = {std::make_shared<ImGroup>(ImGroup{"class301", "三年级一班", {}, {}})};
  // A change announced before the list opened is not replayed to it.
  chat_->messageChangedChannel().leadingTerminal().sendNext(true);
  chatWith({"20011", "admin"});
  QKLChatListViewModel list(services());
  // This list shows one row per conversation, so three of them are not folded as they are on the
  // messages tab. The order is the group, then admin, whose message is newer, then 20011.
  ASSERT_EQ(list.sessionCount(), 3);
  EXPECT_EQ(counts_->dots, 0);
  EXPECT_EQ(text(list.titleForIndexPath(0)), "三年级一班");
  drafts_->setDraft(std::string("好的"), "admin");
  // A draft is stored for the group too, so the missing draft text in its row comes from the row
  // and not from the store.
  drafts_->setDraft(std::string("下周见"), "class301");
  EXPECT_EQ(text(list.subTitleForIndexPath(1)), "<[草稿]>好的");
  EXPECT_EQ(text(list.subTitleForIndexPath(0)), "暂无数据") << "no last message: no draft either";
  EXPECT_EQ(list.timeStringWithIndexPath(0), "");
  EXPECT_FALSE(list.timeStringWithIndexPath(1).empty());
  // Searching backwards from position 0 can match only at the start, so this is a test for the
  // prefix.
  EXPECT_EQ(list.iconWithIndexPath(0).imageName.rfind("icon_group", 0), 0u);
  EXPECT_FALSE(list.canEditingWithIndexPath(0));
  EXPECT_EQ(list.desControllerWithIndexPath(2)->chatter, "20011");
  // With rows 0 to 2 present, -1 and 3 are the nearest positions outside on either side.
  for (int64_t row : {-1, 3}) {
    EXPECT_TRUE(list.titleForIndexPath(row).empty());
    EXPECT_EQ(text(list.subTitleForIndexPath(row)), "暂无数据");
    EXPECT_EQ(list.timeStringWithIndexPath(row), "");
    EXPECT_FALSE(list.desControllerWithIndexPath(row));
    list.deleteConversationAtIndexPath(row);
  }
  // NO changes nothing; YES on either channel rebuilds the rows and the tab dots.
  auto before = list.sessionList().value();
  chat_->conversationChangedChannel().leadingTerminal().sendNext(false);
  // The published list itself is compared. A rebuild publishes another one, so an equal value
  // means that nothing was rebuilt.
  EXPECT_EQ(list.sessionList().value(), before);
  chat_->messageChangedChannel().leadingTerminal().sendNext(true);
  EXPECT_NE(list.sessionList().value(), before);
  EXPECT_EQ(counts_->dots, 1);
  list.deleteConversationAtIndexPath(2);
  EXPECT_EQ(list.sessionCount(), 2);
  chat_->logout();
  queue_->runUntilIdle();
  // Row 1 is still admin because the deletion above took the row after it. The mark appears once
  // the sign-out has been delivered.
  EXPECT_EQ(text(list.titleForIndexPath(1)), "<[离线]>管理员");
}

}  // namespace
}  // namespace qkl::testing

namespace qkl::testing {
namespace {

TEST(SessionBadgeTest, EachKindOfRecordSetsTheBadgeAndDot) {
  struct Case {
    std::optional<int32_t> type;  // none: no record
    std::optional<std::string> value;
    BadgeUpdate update;
  };
  // A type 1 record counts by having a value, whatever it is. Type 2 is a number kept between 0
  // and 99, so 100 becomes 99+ and -3 becomes 0. Type 3 shows its text as given. An unset member
  // of the update means that this part of the badge is left as it is.
  const Case cases[] = {
      {std::nullopt, std::nullopt, {true, "0"}},
      {1, "x", {false, "0"}},
      {1, std::nullopt, {true, "0"}},
      {2, "7", {std::nullopt, "7"}},
      {2, "99", {std::nullopt, "99"}},
      {2, "100", {std::nullopt, "99+"}},
      {2, "0", {std::nullopt, "0"}},
      {2, "-3", {std::nullopt, "0"}},
      {3, "新", {std::nullopt, "新"}},
      {3, std::nullopt, {}},
      {3, "", {}},
      {4, "5", {}},
  };
  for (const Case& c : cases) {
    // A case without a type passes a null pointer, which has to be answered differently from a
    // record whose value is missing.
    std::shared_ptr<VQCount> record = c.type ? count("main.homework", *c.type, c.value) : nullptr;
    EXPECT_EQ(sessionBadgeUpdateForCount(record.get()), c.update) << c.type.value_or(-1) << " " << c.value.value_or("(nil)");
  }
}

}  // namespace
}  // namespace qkl::testing
