/*
 * These tests drive QKLChatManager over a fake IM client and a fake store, on a virtual main queue
 * that moves only when a test runs it. A test fills the client with groups and messages, signs in,
 * and reads back the rows, icons, commands or signals that the manager makes of them. The store
 * and the user id are looked up through the fixture, so a test can restart the manager or change
 * the account halfway. Server events are followed by runUntilIdle before their effects are
 * checked.
 */
#include "im/QKLChatManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "foundation/VirtualMainQueue.h"
#include "im/FakeImClient.h"
#include "storage/FakeKeyValueStore.h"
#include "transport/QNAnalysisReporter.h"

namespace qkl::testing {
namespace {

// Keeps the reports in order for the login test; the duration is left out because it is not
// compared.
struct RecordedStatistics : QNAnalysisReporter {
  struct Record {
    std::optional<std::string> name;
    int16_t cmdId;
    int16_t code;
  };
  std::vector<Record> records;
  void reportWithRequestName(const std::optional<std::string>& name, int16_t cmdId, double, int16_t code) override {
    records.push_back({name, cmdId, code});
  }
};

// The id is made of chatter and time, so two messages of one chatter need different times to be
// told apart. The sender is the chatter itself, in groups too. Times are in milliseconds, while
// the rows show whole seconds.
ImMessagePtr message(const std::string& chatter, int type, int64_t time, std::shared_ptr<ImMessageBody> body) {
  auto made = std::make_shared<ImMessage>();
  made->messageId = chatter + "-" + std::to_string(time);
  made->from = chatter;
  made->conversationChatter = chatter;
  made->messageType = type;
  made->timestamp = time;
  // A null body gives a message without any bodies, not one that holds a null.
  if (body) made->messageBodies = {body};
  return made;
}

std::shared_ptr<ImMessageBody> kindBody(ImBodyKind kind) {
  auto body = std::make_shared<ImMessageBody>();
  body->kind = kind;
  return body;
}

// Occupants and members get the same list; without one the group knows neither.
ImGroupPtr group(const std::string& id, const std::string& subject, std::vector<std::string> members = {}) {
  auto made = std::make_shared<ImGroup>();
  made->groupId = id;
  made->groupSubject = subject;
  made->occupants = members;
  made->members = members;
  return made;
}

class ChatManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The current main queue is global, so the one found here is put back in TearDown for the
    // tests that follow.
    previous_ = MainQueue::setCurrent(queue_);
    manager_ = make();
  }
  void TearDown() override {
    // The manager goes first, while the virtual queue is still the current one.
    manager_.reset();
    MainQueue::setCurrent(previous_);
  }
  // A second call gives a fresh manager over the same client and store, which the tests use as a
  // restart of the app.
  std::shared_ptr<QKLChatManager> make() {
    QKLChatManager::Environment environment;
    environment.client = client_;
    // The store and the user id are functions that read the fixture's fields at each call, so
    // assigning store_ or userId_ later also affects a manager that already exists.
    environment.userStore = [this] { return store_; };
    environment.loginUserId = [this] { return userId_; };
    environment.personWithUID = [](int64_t id) -> std::shared_ptr<QKLPerson> {
      // Only this id has a person, so rows of other numeric chatters have no title and are
      // described with a dash.
      if (id != 20011) return nullptr;
      auto person = std::make_shared<QKLPerson>();
      person->setUserId(id);
      person->setName(std::string("李妈妈"));
      return person;
    };
    environment.appKeyProduction = "school.local";
    environment.imPassword = "configured";
    environment.analysis = statistics_;
    // The index is captured by value, so each command keeps its own number and adds to its own
    // counter.
    for (size_t i = 0; i < 4; ++i) environment.commands[i] = [this, i] { ++commands_[i]; };
    return QKLChatManager::create(environment);
  }
  void signIn() {
    manager_->asyncLogin();
    queue_->runUntilIdle();
  }
  // Writes a row as one line, so a failed comparison prints what the rows held. Time, unread count
  // and content appear only when the row has a count, which a group without a conversation does
  // not.
  static std::vector<std::string> describe(const QKLChatManager::Rows& rows) {
    std::vector<std::string> out;
    for (const auto& row : *rows) {
      std::string text = row->chatterId().value_or("?") + (row->isGroup() ? " group" : "") + " title=" + row->title().value_or("-");
      if (row->count()) text += " time=" + std::to_string(row->count()->time()) + " unread=" + row->count()->value().value_or("") + " " + row->count()->content().value_or("");
      out.push_back(text);
    }
    return out;
  }

  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<KeyValueStore> store_ = FakeKeyValueStore::create("20001");
  std::optional<int64_t> userId_ = 20001;
  std::shared_ptr<RecordedStatistics> statistics_ = std::make_shared<RecordedStatistics>();
  int commands_[4] = {0, 0, 0, 0};
  std::shared_ptr<QKLChatManager> manager_;
};

TEST_F(ChatManagerTest, MergesGroupsFirstThenOneToOneRowsNewestFirst) {
  client_->serverGroups = {group("class301", "三年级一班"), group("class302", "三年级二班")};
  // Its group is not in the server's list, so this newest conversation of all gets no row.
  client_->addStored(message("class302", kImGroupChat, 5'000, makeTextBody("作业")), true, false);
  client_->addStored(message("class999", kImGroupChat, 9'000, makeTextBody("no such group")), true, false);
  client_->addStored(message("20011", kImChat, 3'999, makeTextBody("你好")), true, false);
  // The last argument marks the message as read: this row shows 0 unread, while the rows stored
  // with false show 1.
  client_->addStored(message("admin", kImChat, 4'000, kindBody(ImBodyKind::kImage)), true, true);
  client_->addStored(message("20099", kImChat, 1'000, kindBody(ImBodyKind::kVoice)), true, false);
  client_->conversationForChatter("20077", kImChat);  // no message: no row
  signIn();

  // Groups come first even when they have no conversation, so class301 stands above the admin row
  // of second 4. Milliseconds are cut and not rounded: 3'999 becomes 3. A picture has a text of
  // its own, while a voice message shows the same text as no news.
  EXPECT_EQ(describe(manager_->conversationPlugins()), (std::vector<std::string>{
                                                           "class302 group title=三年级二班 time=5 unread=1 作业",
                                                           "class301 group title=三年级一班",
                                                           "admin title=管理员 time=4 unread=0 [图片]",
                                                           "20011 title=李妈妈 time=3 unread=1 你好",
                                                           "20099 title=- time=1 unread=1 暂无新消息",
                                                       }));
  // Kept for the next start, read back while the IM login is down.
  userId_ = std::nullopt;
  // The new manager is made after the user id is cleared and the client is logged off, so its rows
  // can only come from what was stored.
  client_->logoff(true);
  manager_ = make();
  auto cached = manager_->conversationPlugins();
  ASSERT_EQ(cached->size(), 5u);
  EXPECT_EQ(cached->at(2)->chatterId(), "admin");
  // The pointers are compared, not the contents: both lists hold this row, but as separate
  // objects.
  EXPECT_NE(cached->at(2), manager_->chatList()->at(2)) << "copies: the cache is not edited through the answer";
  // Deleting works on the stored rows as well, so the next answer is one row shorter.
  manager_->deleteConversationWithChatter("admin");
  EXPECT_EQ(manager_->conversationPlugins()->size(), 4u);
}

// The server lists the groups in an order of its own, which may change from one fetch to the
// next: rows of one time, and groups without a conversation, keep one order all the same.
TEST_F(ChatManagerTest, RowsOfOneTimeKeepOneOrderWhateverOrderTheGroupsComeIn) {
  client_->serverGroups = {group("class303", "三年级三班"), group("class300", "三年级"), group("class301", "三年级一班"),
                           group("class302", "三年级二班")};
  client_->addStored(message("class303", kImGroupChat, 5'000, makeTextBody("作业")), true, true);
  client_->addStored(message("class301", kImGroupChat, 5'000, makeTextBody("通知")), true, true);
  client_->addStored(message("20012", kImChat, 3'000, makeTextBody("你好")), true, true);
  client_->addStored(message("20011", kImChat, 3'000, makeTextBody("你好")), true, true);
  signIn();
  auto order = [this] {
    std::vector<std::string> chatters;
    const QKLChatManager::Rows rows = manager_->conversationPlugins();
    for (const auto& row : *rows) chatters.push_back(row->chatterId().value_or("?"));
    return chatters;
  };
  // Equal times are ordered by chatter id: 301 before 303 at second 5, then 300 before 302 without
  // a conversation, then the two people of second 3. The ids were stored in another order on
  // purpose.
  const std::vector<std::string> expected{"class301", "class303", "class300", "class302", "20011", "20012"};
  EXPECT_EQ(order(), expected);
  // Plays a later fetch that lists the same groups the other way round, while the conversations
  // stay as they were.
  auto reversed = client_->groupList();
  std::reverse(reversed.begin(), reversed.end());
  client_->setCachedGroups(reversed);
  EXPECT_EQ(order(), expected);
}

// The messages tab folds the rows without making them: the fold must count and pick what the
// rows would (the first row of the newest second, in the rows' order), online and offline.
TEST_F(ChatManagerTest, TheFoldAgreesWithTheRowsItStandsFor) {
  client_->serverGroups = {group("class302", "三年级二班"), group("class301", "三年级一班"), group("class300", "三年级")};
  signIn();
  auto check = [this](const std::string& step, const std::string& newest) {
    // The fold is taken before the rows, so it cannot lean on rows made by the next call.
    const QKLChatManager::Fold fold = manager_->conversationFold();
    const QKLChatManager::Rows rows = manager_->conversationPlugins();
    int64_t unread = 0;
    QKLChatManager::Row first;
    for (const auto& row : *rows) {
      unread += std::stoll(row->count() ? row->count()->value().value_or("0") : "0");
      const int64_t time = row->count() ? row->count()->time() : 0;
      // Strictly greater, so among rows of the same second the first one stays. Rows without a
      // count take part with time 0, which lets the very first row win when there are no
      // conversations.
      if (!first || time > (first->count() ? first->count()->time() : 0)) first = row;
    }
    EXPECT_EQ(fold.rows, rows->size()) << step;
    EXPECT_EQ(fold.unread, unread) << step;
    ASSERT_TRUE(fold.newest && first) << step;
    EXPECT_EQ(fold.newest->chatterId(), first->chatterId()) << step;
    EXPECT_EQ(fold.newest->chatterId(), newest) << step;
    // The -1 keeps a row without a count apart from one whose time is 0.
    EXPECT_EQ(fold.newest->count() ? fold.newest->count()->time() : -1, first->count() ? first->count()->time() : -1) << step;
  };
  // All three have time 0, so row order decides and class300 wins, although the server lists it
  // last.
  check("groups without conversations", "class300");
  client_->addStored(message("20011", kImChat, 2'500, makeTextBody("你好")), true, false);
  check("a one-to-one conversation", "20011");
  // 2'100 is earlier than the 2'500 of the person, but both are second 2, and groups stand before
  // people.
  client_->addStored(message("class302", kImGroupChat, 2'100, makeTextBody("通知")), true, false);
  check("a group of the same second", "class302");
  // 2'900 is still second 2, so the person and both groups tie, and class301 is the first of them
  // in row order.
  client_->addStored(message("class301", kImGroupChat, 2'900, makeTextBody("作业")), true, false);
  check("a later millisecond of that second", "class301");
  // This one reaches second 3, so it wins although its row stands below the groups.
  client_->addStored(message("20012", kImChat, 3'000, makeTextBody("收到")), true, false);
  check("a newer second", "20012");
  userId_ = std::nullopt;
  client_->logoff(true);
  manager_->logout();
  check("offline, from the rows kept", "20012");
}

TEST_F(ChatManagerTest, GroupIconsCycleThroughFiveAreKeptPerUserAndNotInheritedByTheNext) {
  // One group more than there are icons, to see the numbering start again: the first five get 0 to
  // 4 and the sixth gets 0.
  for (int i = 1; i <= 6; ++i) client_->serverGroups.push_back(group("class30" + std::to_string(i), "班" + std::to_string(i)));
  signIn();
  auto rows = manager_->groupPlugins();
  ASSERT_EQ(rows->size(), 6u);
  EXPECT_EQ(rows->at(0)->iconName(), "icon_group0");
  EXPECT_EQ(rows->at(4)->iconName(), "icon_group4");
  EXPECT_EQ(rows->at(5)->iconName(), "icon_group0") << "the sixth new group";

  manager_ = make();  // a restart of the same user
  // class306 keeps the icon it had. class307 is the seventh new group, so it gets 6 modulo 5,
  // which is 1: the numbering went on from the stored state and did not start afresh.
  client_->setCachedGroups({group("class306", "班6"), group("class307", "班7")});
  rows = manager_->groupPlugins();
  EXPECT_EQ(rows->at(0)->iconName(), "icon_group0");
  EXPECT_EQ(rows->at(1)->iconName(), "icon_group1");

  // Sign-out, then another account signs in on its own store.
  manager_->forgetUserState();
  // The store is exchanged between forgetting and restoring, so the restore reads the second
  // account's empty store. Its first group then starts at icon 0 again.
  store_ = FakeKeyValueStore::create("20002");
  manager_->restoreUserState();
  EXPECT_TRUE(manager_->groupColorDict().empty());
  client_->setCachedGroups({group("class401", "四年级")});
  EXPECT_EQ(manager_->groupPlugins()->at(0)->iconName(), "icon_group0");
}

TEST_F(ChatManagerTest, CommandsRunOncePerBatchAndOnlyForKnownNumbers) {
  auto command = [](const std::string& value) {
    auto made = message("admin", kImChat, 1, makeCommandBody(value));
    return made;
  };
  struct Case {
    std::vector<std::string> batch;
    std::array<int, 4> expected;
  } cases[] = {
      {{"0", "0", "0"}, {1, 0, 0, 0}},
      {{"2", "7", "3", "2"}, {0, 0, 1, 1}},
      {{"-1", "1x", ""}, {0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    // The counters belong to the fixture and go on counting, so each batch starts them at zero.
    std::fill(std::begin(commands_), std::end(commands_), 0);
    std::vector<ImMessagePtr> batch;
    for (const auto& value : c.batch) batch.push_back(command(value));
    // In the second and third batch command 0 is expected not to run, so this text would be
    // noticed if its content were taken for a command.
    batch.push_back(message("admin", kImChat, 2, makeTextBody("0")));  // a text is no command
    client_->receiveOffline(batch);
    queue_->runUntilIdle();
    EXPECT_EQ(std::vector<int>(std::begin(commands_), std::end(commands_)), std::vector<int>(c.expected.begin(), c.expected.end()));
  }
  std::fill(std::begin(commands_), std::end(commands_), 0);
  // Messages received online come one at a time and not as a batch, but the same range applies: 1
  // runs and 7 does not.
  client_->receive(command("1"));
  client_->receive(command("7"));
  queue_->runUntilIdle();
  EXPECT_EQ(std::vector<int>(std::begin(commands_), std::end(commands_)), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(ChatManagerTest, LoginRunsTheHandlerOnceAndAConflictSendsNo) {
  std::vector<bool> states;
  // The signal carries an optional, and a state that is not known yet is left out of the list. The
  // subscription lasts until the end of the test.
  ScopedDisposable listening(manager_->imHasLoginSignal().signal().subscribeNext([&](const std::optional<bool>& v) {
    if (v) states.push_back(*v);
  }));
  userId_ = std::nullopt;
  signIn();
  EXPECT_EQ(client_->loginCount, 0) << "nobody signed in: no login";

  userId_ = 20001;
  client_->serverGroups = {group("class301", "三年级一班")};
  signIn();
  EXPECT_EQ(client_->lastUsername, "20001");
  EXPECT_EQ(client_->lastPassword, "configured");
  EXPECT_EQ(client_->groupFetchCount, 1) << "one login, one handler run";
  EXPECT_TRUE(manager_->imHasLogin());
  ASSERT_FALSE(statistics_->records.empty());
  // The first record belongs to the successful login: it has a command number but no request name.
  EXPECT_EQ(statistics_->records[0].cmdId, 10001);
  EXPECT_FALSE(statistics_->records[0].name);

  // The manager was logged in just before, so this also shows that a refused login takes the state
  // back to false and reports the error's code.
  client_->loginError = ImError{kImErrorAuthenticationFailed, "refused"};
  signIn();
  EXPECT_FALSE(manager_->imHasLogin());
  EXPECT_EQ(statistics_->records.back().code, kImErrorAuthenticationFailed);

  // A login that works is needed first, so that the conflict has a logged-in state to end.
  client_->loginError.reset();
  signIn();
  client_->conflict();
  queue_->runUntilIdle();
  EXPECT_FALSE(manager_->imHasLogin());
  EXPECT_EQ(states.back(), false);
  // The three are the success, the refusal and the success after it. The attempt without a user
  // never reached the client, and the conflict added none.
  EXPECT_EQ(client_->loginCount, 3) << "no login again by itself";
}

TEST_F(ChatManagerTest, MemberSignalsEndOnceWithMembersNilOrAnError) {
  struct Outcome {
    // An entry without a value is the nil answer, which differs from an empty list of entries,
    // where no answer came at all.
    std::vector<std::optional<std::vector<std::string>>> values;
    std::optional<Error> error;
    bool completed = false;
  };
  auto fetch = [this](const std::string& id) {
    // Shared with the three callbacks, so the outcome lives as long as any of them may still write
    // to it.
    auto outcome = std::make_shared<Outcome>();
    manager_->fetchGroupOccupantsWithGroupId(id).subscribe(
        [outcome](const QKLChatManager::Members& m) { outcome->values.push_back(m ? std::optional(*m) : std::nullopt); },
        [outcome](const Error& e) { outcome->error = e; }, [outcome] { outcome->completed = true; });
    queue_->runUntilIdle();
    return outcome;
  };
  auto signedOut = fetch("class301");
  // Before the login the answer is one nil followed by completion, not an error.
  ASSERT_EQ(signedOut->values.size(), 1u);
  EXPECT_FALSE(signedOut->values[0]);
  EXPECT_TRUE(signedOut->completed);

  client_->serverGroups = {group("class301", "三年级一班", {"20001", "20011"})};
  signIn();
  // Remembered after signing in, so that fetches made by the login itself do not count against the
  // next step.
  const int asked = client_->groupInfoFetchCount;
  auto known = fetch("class301");
  EXPECT_EQ(known->values, (std::vector<std::optional<std::vector<std::string>>>{std::vector<std::string>{"20001", "20011"}}));
  EXPECT_EQ(client_->groupInfoFetchCount, asked) << "known occupants: the server is not asked";

  auto unknown = fetch("class999");
  // An unknown group ends with the error alone: no value comes before it, and the client's reason
  // is passed on.
  ASSERT_TRUE(unknown->error);
  EXPECT_EQ(unknown->error->code, -1);
  EXPECT_EQ(unknown->error->reason, "no such group");
  EXPECT_TRUE(unknown->values.empty());
}

}  // namespace
}  // namespace qkl::testing
