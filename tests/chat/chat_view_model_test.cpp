/*
 * Drives a chat view model through a real chat manager that sits on a fake message client, a fake
 * store and a virtual main queue. Work posted to the queue runs when a test calls runUntilIdle(),
 * so each test acts, drains the queue and then checks the rows, the paging state and the recorded
 * announcements. The fixture logs in and starts recording before a model is opened. Stored
 * messages have to be added before open(), which loads the first page.
 */
#include "chat/QKLChatViewModel.h"

#include <gtest/gtest.h>

#include <set>

#include "foundation/VirtualMainQueue.h"
#include "im/FakeImClient.h"
#include "im/QKLChatManager.h"
#include "storage/FakeKeyValueStore.h"

namespace qkl {
namespace {

// In milliseconds, the unit of the message timestamps: 3,600,000.
constexpr int64_t kHour = 3600 * 1000;

// Without an id the message gets chatter-time, such as 20011-1700000000000, so two messages of one
// chatter at the same time need explicit ids to stay distinct.
ImMessagePtr incoming(const std::string& chatter, int64_t time, const std::string& text, const std::string& id = "") {
  auto made = std::make_shared<ImMessage>();
  made->messageId = id.empty() ? chatter + "-" + std::to_string(time) : id;
  made->from = chatter;
  made->to = "20001";
  made->conversationChatter = chatter;
  made->timestamp = time;
  made->deliveryState = kImDelivered;
  made->messageBodies = {makeTextBody(text)};
  return made;
}

class ChatViewModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // setCurrent() hands back the queue it replaces, which TearDown() puts back so that later
    // tests do not inherit this one.
    previous_ = MainQueue::setCurrent(queue_);
    QKLChatManager::Environment environment;
    environment.client = client_;
    environment.userStore = [this] { return store_; };
    environment.loginUserId = [] { return std::optional<int64_t>(20001); };
    environment.appKeyProduction = "school.local";
    environment.imPassword = "configured";
    manager_ = QKLChatManager::create(environment);
    // Login finishes through the queue, so it is drained here, before the channels are followed
    // and a model is opened.
    manager_->asyncLogin();
    queue_->runUntilIdle();
    for (const auto* channel : {&manager_->messageChangedChannel(), &manager_->messageWillSendChannel(),
                                &manager_->conversationChangedChannel()}) {
      const std::string name = channel == &manager_->messageChangedChannel() ? "changed"
                               : channel == &manager_->messageWillSendChannel() ? "willSend"
                                                                                : "conversation";
      // An empty optional is skipped, so only real announcements are recorded, for example
      // "changed YES" for true. The name is captured by copy because it ends with each loop pass.
      following_ += channel->followingTerminal().signal().subscribeNext([this, name](const std::optional<bool>& value) {
        if (value) announced_.push_back(name + (*value ? " YES" : " NO"));
      });
    }
  }
  // The model goes before the manager it was created with, and both go while the virtual queue is
  // still current.
  void TearDown() override {
    model_.reset();
    manager_.reset();
    MainQueue::setCurrent(previous_);
  }
  std::shared_ptr<QKLChatViewModel> open(const std::string& chatter = "20011", bool group = false) {
    model_ = QKLChatViewModel::create({manager_, nullptr, nullptr, nullptr}, chatter, group);
    queue_->runUntilIdle();
    return model_;
  }
  // Message i is stored at start + i * step with the text "m" and i, so m0 is the oldest. The step
  // must not be zero, or the default ids would coincide.
  void store(int count, int64_t start, int64_t step = 1000, const std::string& chatter = "20011") {
    for (int i = 0; i < count; ++i) client_->addStored(incoming(chatter, start + i * step, "m" + std::to_string(i)), true, false);
  }
  // The rows as "text" or "@time" for a time row.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (const auto& row : model_->rows()) {
      out.push_back(row->messageId == QKLChatViewModel::kTimeMarkerId ? "@" + std::to_string(row->timestamp)
                                                                      : row->firstBody()->text);
    }
    return out;
  }

  // What the screen follows (the manager itself also announces changed conversations).
  std::vector<std::string> screenAnnouncements() const {
    std::vector<std::string> out;
    for (const auto& a : announced_) {
      // rfind() with position 0 matches only at the start of the string, so this is a prefix test.
      if (a.rfind("conversation", 0) != 0) out.push_back(a);
    }
    return out;
  }

  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  std::shared_ptr<FakeImClient> client_ = std::make_shared<FakeImClient>();
  std::shared_ptr<KeyValueStore> store_ = FakeKeyValueStore::create("20001");
  std::shared_ptr<QKLChatManager> manager_;
  std::shared_ptr<QKLChatViewModel> model_;
  ScopedDisposable following_;
  std::vector<std::string> announced_;
};

TEST_F(ChatViewModelTest, EmptyConversationHasNoRowsAndAnnouncesNothing) {
  open();
  EXPECT_TRUE(model_->rows().empty());
  // The optional must hold false; an unset value would fail here.
  EXPECT_EQ(model_->hasMore(), std::optional<bool>(false));
  EXPECT_TRUE(screenAnnouncements().empty());
}

TEST_F(ChatViewModelTest, PagesGoBackByTheOldestMessageShownAndKeepTheirObjects) {
  // 45 messages, the clock of one of them far ahead of the local clock.
  store(44, 1'700'000'000'000);
  client_->addStored(incoming("20011", 4'000'000'000'000, "from the future"), true, false);
  open();
  // A page is 20 messages: here m25 to m43 and the one from the future.
  ASSERT_EQ(model_->messageArray().size(), 20u);
  EXPECT_EQ(rows().back(), "from the future");
  EXPECT_EQ(model_->hasMore(), std::optional<bool>(true));
  // Loading a page announces NO, while a sent or received message announces YES, as later tests
  // show.
  EXPECT_EQ(screenAnnouncements(), (std::vector<std::string>{"changed NO"}));
  const ImMessage* newest = model_->rows().back().get();

  model_->loadMoreMessages();
  queue_->runUntilIdle();
  EXPECT_EQ(model_->messageArray().size(), 40u);
  // The number of rows before this page came in: 20 messages and the time row above the one from
  // the future.
  EXPECT_EQ(model_->preMessageCount(), 21);
  EXPECT_EQ(model_->rows().back().get(), newest);
  model_->loadMoreMessages();
  queue_->runUntilIdle();
  ASSERT_EQ(model_->messageArray().size(), 45u);
  EXPECT_EQ(rows().front(), "m0");
  // The last page brought 5 messages instead of 20, which tells the model that the history has
  // ended.
  EXPECT_EQ(model_->hasMore(), std::optional<bool>(false));
  // Nothing older: no rebuild, but an answer for whoever waits on the page.
  announced_.clear();
  const ImMessage* oldest = model_->rows().front().get();
  model_->loadMoreMessages();
  queue_->runUntilIdle();
  EXPECT_EQ(model_->messageArray().size(), 45u);
  EXPECT_EQ(model_->rows().front().get(), oldest);
  EXPECT_EQ(screenAnnouncements(), (std::vector<std::string>{"changed NO"}));
}

TEST_F(ChatViewModelTest, AHistoryOfWholePagesEndsWithAnAnnouncedEmptyPage) {
  // Exactly two pages of 20, so the end shows only when a third load comes back empty.
  store(40, 1'700'000'000'000);
  open();
  model_->loadMoreMessages();
  queue_->runUntilIdle();
  ASSERT_EQ(model_->messageArray().size(), 40u);
  EXPECT_EQ(model_->hasMore(), std::optional<bool>(true)) << "a full page may have more behind it";
  announced_.clear();
  model_->loadMoreMessages();
  queue_->runUntilIdle();
  EXPECT_EQ(model_->messageArray().size(), 40u);
  EXPECT_EQ(model_->hasMore(), std::optional<bool>(false));
  EXPECT_EQ(model_->preMessageCount(), static_cast<int64_t>(model_->rows().size())) << "no row was added";
  EXPECT_EQ(screenAnnouncements(), (std::vector<std::string>{"changed NO"}));
}

TEST_F(ChatViewModelTest, MessagesSharingATimeOnAPageEdgeAreNeitherLostNorRepeated) {
  store(10, 1'700'000'000'000);
  // Ids are passed explicitly because the default would be the same for all 15.
  for (int i = 0; i < 15; ++i) client_->addStored(incoming("20011", 1'700'000'100'000, "same" + std::to_string(i), "same" + std::to_string(i)), true, false);
  open();
  model_->loadMoreMessages();
  queue_->runUntilIdle();
  // The shared time is 91 seconds after m9, too close for a time row, so 25 rows are 25 messages;
  // the set below then rules out repeats.
  EXPECT_EQ(model_->rows().size(), 25u);
  std::set<std::string> ids;
  for (const auto& row : model_->rows()) ids.insert(row->messageId);
  EXPECT_EQ(ids.size(), 25u);
}

TEST_F(ChatViewModelTest, TimeRowsStandBetweenMessagesAnHourApart) {
  const int64_t t0 = 1'700'000'000'000;
  client_->addStored(incoming("20011", t0, "a"), true, false);
  client_->addStored(incoming("20011", t0 + kHour - 1000, "b"), true, false);  // 59 min 59 s later
  // The gap is exactly kHour, so the limit is inclusive: 3,600,000 ms gives a time row, the
  // 3,599,000 ms between a and b does not.
  client_->addStored(incoming("20011", t0 + 2 * kHour - 1000, "c"), true, false);  // an hour after b
  open();
  // The time row carries the timestamp of the message below it, and the first message has none
  // above it.
  EXPECT_EQ(rows(), (std::vector<std::string>{"a", "b", "@" + std::to_string(t0 + 2 * kHour - 1000), "c"}));

  // Live messages come without a time row; the next load puts it in.
  client_->receive(incoming("20011", t0 + 5 * kHour, "d"));
  queue_->runUntilIdle();
  EXPECT_EQ(rows().back(), "d");
  // The rows are a, b, the time row, c and d; d has no time row although it came over three hours
  // after c.
  EXPECT_EQ(rows().size(), 5u);

  // Deleting a message keeps the time row above it.
  EXPECT_TRUE(model_->removeMessage(model_->rows()[3]));
  EXPECT_EQ(rows(), (std::vector<std::string>{"a", "b", "@" + std::to_string(t0 + 2 * kHour - 1000), "d"}));
}

TEST_F(ChatViewModelTest, AHistoryPageKeepsTheTimeRowsAlreadyShownAsTheSameRows) {
  // Two hours between messages: a time row before every message but the first shown.
  store(30, 1'700'000'000'000, 2 * kHour);
  open();
  // 20 messages, m10 to m29, with 19 time rows between them.
  ASSERT_EQ(model_->rows().size(), 39u);
  std::set<const ImMessage*> shown;
  for (const auto& row : model_->rows()) shown.insert(row.get());

  model_->loadMoreMessages();
  queue_->runUntilIdle();
  // Ten older messages, nine time rows among them, and one before the message that was first.
  ASSERT_EQ(model_->rows().size(), 59u);
  // Ten older messages and nine time rows fill indexes 0 to 18, so the new time row for m10 stands
  // at 19 and m10 itself at 20.
  EXPECT_EQ(rows()[19], "@" + std::to_string(1'700'000'000'000 + 10 * 2 * kHour));
  EXPECT_EQ(rows()[20], "m10");
  size_t kept = 0;
  // count() is 1 for a row object that was already shown and 0 for a new one, so rebuilt rows
  // would lower the sum.
  for (size_t i = 20; i < model_->rows().size(); ++i) kept += shown.count(model_->rows()[i].get());
  EXPECT_EQ(kept, 39u) << "every row shown before the page, time rows included, is the same object";
}

TEST_F(ChatViewModelTest, SentTextGoesFromSendingToDeliveredOrFailedOnItsOwnRow) {
  struct Case {
    std::optional<ImError> error;
    int state;
  };
  for (const Case& c : {Case{std::nullopt, kImDelivered}, Case{ImError{kImErrorFailure, "refused"}, kImDeliveryFailed}}) {
    SCOPED_TRACE(c.state);
    client_->sendError = c.error;
    // Holding the send keeps it unfinished while the queue drains, which makes the delivering
    // state observable before finishSends().
    client_->holdSends = true;
    open();
    announced_.clear();
    ImMessagePtr sent = model_->sendTextMessage("  你好  ");
    ASSERT_TRUE(sent);
    // The text is sent as typed, with its surrounding spaces.
    EXPECT_EQ(sent->firstBody()->text, "  你好  ");
    EXPECT_EQ(sent->to, "20011");
    // The row is there before the queue runs, so the text shows without waiting for the client.
    EXPECT_EQ(model_->rows().back(), sent);
    queue_->runUntilIdle();
    EXPECT_EQ(sent->deliveryState, kImDelivering);
    client_->finishSends();
    queue_->runUntilIdle();
    EXPECT_EQ(sent->deliveryState, c.state);
    EXPECT_EQ(model_->rows().back(), sent);
    // Both outcomes give the same announcements in the same order; a failure shows only in the
    // delivery state of the message.
    EXPECT_EQ(announced_, (std::vector<std::string>{"changed YES", "willSend YES", "willSend NO", "conversation YES"}));
  }
}

TEST_F(ChatViewModelTest, AMessageOfAnotherChatterChangesNothing) {
  store(2, 1'700'000'000'000);
  open();
  announced_.clear();
  client_->receive(incoming("20002", 1'700'000'010'000, "elsewhere"));
  queue_->runUntilIdle();
  EXPECT_EQ(model_->rows().size(), 2u);
  // The manager may still announce the other chatter's conversation, so only the screen's own
  // announcements are compared.
  EXPECT_TRUE(screenAnnouncements().empty());

  client_->receive(incoming("20011", 1'700'000'010'000, "here"));
  queue_->runUntilIdle();
  EXPECT_EQ(rows().back(), "here");
  EXPECT_EQ(screenAnnouncements(), (std::vector<std::string>{"changed YES"}));
  // A message received while its conversation is open does not stay counted as unread.
  EXPECT_EQ(model_->conversation()->unreadMessagesCount, 0);
}

}  // namespace
}  // namespace qkl
