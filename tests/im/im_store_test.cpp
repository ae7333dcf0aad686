/*
 * Checks how messages, the outbox, archive positions and conversations are kept and read back. The
 * parameterised tests run the same steps over a store in memory and one on disk, reopening it
 * midway to see what lasts. The encoding test compares the stored bytes with those of a JSON
 * library, and the last test drives ImLocalData over a store to follow unread counts and removed
 * conversations.
 */
#include "im/ImStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "foundation/Uuid.h"
#include "im/ImClient.h"
#include "im/ImLocalData.h"
#include "storage/OrderedStore.h"

namespace qkl {
namespace {

// The chatter is both the sender and the conversation's key, so a message lands in the
// conversation of whoever it is from. Fields not set here, such as the message type, keep their
// defaults until a test changes them.
ImMessagePtr text(const std::string& id, const std::string& chatter, int64_t time, const std::string& words = "hi") {
  auto message = std::make_shared<ImMessage>();
  message->messageId = id;
  message->from = chatter;
  message->conversationChatter = chatter;
  message->timestamp = time;
  message->messageBodies = {makeTextBody(words)};
  return message;
}

std::vector<std::string> ids(const std::vector<ImMessagePtr>& messages) {
  std::vector<std::string> out;
  for (const auto& message : messages) out.push_back(message->messageId);
  return out;
}

// Both kinds of ordered store answer the same: the leveldb one on disk, the one in memory.
class ImStoreTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("qkl-imstore-" + lowercaseUuidString());
    store_ = std::make_shared<ImStore>(open());
  }
  void TearDown() override {
    // The store goes first, so that its database is closed before the folder holding the files is
    // deleted.
    store_.reset();
    std::filesystem::remove_all(folder_);
  }
  std::shared_ptr<OrderedStore> open() {
    // The store in memory is kept in memory_ and handed out again, so a second open() finds the
    // earlier contents, as reopening the folder does. A fresh one each time would make the reopen
    // test fail for the Memory case.
    if (!GetParam()) return memory_ ? memory_ : (memory_ = OrderedStore::inMemory());
    return OrderedStore::openAt(folder_, "IMStore_20001");
  }

  std::filesystem::path folder_;
  std::shared_ptr<OrderedStore> memory_;
  std::shared_ptr<ImStore> store_;
};

TEST_P(ImStoreTest, PagesAConversationBeforeACursorOldestFirstAndKeepsEachIdOnce) {
  // Two chatters whose names share a beginning, a negative time, and two messages in one millisecond.
  for (const auto& message : {text("a1", "2000", 100), text("b1", "20001", 50), text("b2", "20001", 200), text("b3", "20001", 200),
                              text("b0", "20001", -5), text("b4", "20001", 300), text("a2", "2000", 400)}) {
    ASSERT_TRUE(store_->insertMessage(*message));
  }
  EXPECT_FALSE(store_->insertMessage(*text("b2", "20001", 999))) << "a message id is kept once";

  // The cursor is exclusive and the limit keeps the messages nearest to it. Before 300, b0 (-5),
  // b1 (50), b2 and b3 (200) qualify; a limit of 2 leaves b2 and b3, still oldest first. Before
  // 200 both messages of that millisecond drop out, and before -5 nothing is left.
  struct Case {
    int64_t before;
    size_t limit;
    std::vector<std::string> expected;
  } cases[] = {
      {INT64_MAX, 10, {"b0", "b1", "b2", "b3", "b4"}},
      {300, 2, {"b2", "b3"}},
      {200, 10, {"b0", "b1"}},
      {50, 10, {"b0"}},
      {-5, 10, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ids(store_->messagesBefore("20001", c.limit, c.before)), c.expected) << "before " << c.before;
  }
  // Had the refused b2 with time 999 been written, it would be the latest here instead of b4.
  // Likewise a2 at 400 would show up if the keys of "2000" and "20001" ran into each other.
  EXPECT_EQ(store_->latestMessage("20001")->messageId, "b4");
  EXPECT_EQ(store_->latestMessage("2000")->messageId, "a2");
  EXPECT_EQ(store_->latestMessage("nobody"), nullptr);
}

TEST_P(ImStoreTest, KeepsMessagesOutboxAndArchivePositionsAcrossAReopen) {
  auto image = text("m1", "class301", 10);
  image->messageType = kImGroupChat;
  image->groupSenderName = "20011";
  image->messageBodies = {std::make_shared<ImMessageBody>()};
  image->messageBodies[0]->kind = ImBodyKind::kImage;
  image->messageBodies[0]->thumbnailRemotePath = "http://127.0.0.1:8082/im/t.jpg";
  image->messageBodies[0]->width = 640;
  ASSERT_TRUE(store_->insertMessage(*image));
  // The id exists already, so a changed state has to go through updateMessage; insertMessage would
  // refuse it.
  image->deliveryState = kImDelivered;
  ASSERT_TRUE(store_->updateMessage(*image));
  store_->addToOutbox("x2");
  store_->addToOutbox("x1");
  store_->addToOutbox("x3");
  store_->removeFromOutbox("x1");
  store_->setArchivePosition("20001@school.local", "arch-7");

  // The old store must be released before open() runs. In a plain assignment the right side is
  // evaluated first, and LevelDB does not open a database that is still held open.
  store_.reset();
  store_ = std::make_shared<ImStore>(open());
  auto back = store_->messageWithId("m1");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->deliveryState, kImDelivered);
  EXPECT_EQ(back->groupSenderName, "20011");
  EXPECT_EQ(back->firstBody()->kind, ImBodyKind::kImage);
  EXPECT_EQ(back->firstBody()->thumbnailRemotePath, "http://127.0.0.1:8082/im/t.jpg");
  EXPECT_EQ(back->firstBody()->width, 640);
  EXPECT_EQ(store_->outbox(), (std::vector<std::string>{"x2", "x3"}));
  EXPECT_EQ(store_->archivePosition("20001@school.local"), "arch-7");
  EXPECT_EQ(store_->archivePosition("class301@groups.school.local"), "");
  // The sequence goes on after a reopen: a new message in the same millisecond sorts after.
  ASSERT_TRUE(store_->insertMessage(*text("m2", "class301", 10)));
  EXPECT_EQ(store_->latestMessage("class301")->messageId, "m2");
}

// The parameter is what open() reads through GetParam(): false gives the store in memory, true the
// one on disk.
INSTANTIATE_TEST_SUITE_P(Stores, ImStoreTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "LevelDb" : "Memory"; });

// The JSON a stored message had when nlohmann's objects wrote it: stores written then read the
// same, and a message written now is the same bytes.
std::string nlohmannEncoding(const ImMessage& message) {
  nlohmann::json bodies = nlohmann::json::array();
  for (const auto& body : message.messageBodies) {
    nlohmann::json json = {{"kind", static_cast<int>(body->kind)}};
    if (body->kind == ImBodyKind::kText) {
      json["text"] = body->text;
    } else if (body->kind == ImBodyKind::kCommand) {
      // A command body without text leaves the key out instead of writing null or an empty string;
      // the second body of "m2" below covers this.
      if (body->command) json["command"] = *body->command;
    } else {
      json["localPath"] = body->localPath;
      json["remotePath"] = body->remotePath;
      json["thumbnailLocalPath"] = body->thumbnailLocalPath;
      json["thumbnailRemotePath"] = body->thumbnailRemotePath;
      json["width"] = body->width;
      json["height"] = body->height;
      json["thumbnailDownloadStatus"] = body->thumbnailDownloadStatus;
      json["attachmentDownloadStatus"] = body->attachmentDownloadStatus;
    }
    bodies.push_back(json);
  }
  // nlohmann's default object sorts its keys, so the order written here has no effect: the output
  // begins with "bodies", then "chatter", "ext" and "from". ImStore::encode has to produce that
  // sorted order to match byte for byte.
  return nlohmann::json{{"id", message.messageId}, {"from", message.from}, {"to", message.to},
                        {"chatter", message.conversationChatter}, {"groupSender", message.groupSenderName},
                        {"type", message.messageType}, {"time", message.timestamp}, {"state", message.deliveryState},
                        {"read", message.isRead}, {"bodies", bodies}, {"ext", message.ext}}
      .dump();
}

TEST(ImStoreEncodingTest, WritesTheBytesOfItsEarlierJsonAndReadsThemBack) {
  auto words = text("m1", "20002", -5, "引号\" \\ \b\f\n\r\t \x01\x1f\x7f é 😀 <a&b>");
  words->ext = {{"q\"uote", "line\nbreak"}, {"atUser", "20001"}};
  words->isRead = true;
  words->deliveryState = kImDelivered;
  auto command = text("m2", "admin", 1767225600000, "");
  command->messageBodies = {std::make_shared<ImMessageBody>(), std::make_shared<ImMessageBody>()};
  command->messageBodies[0]->kind = ImBodyKind::kCommand;
  command->messageBodies[0]->command = "logout";
  command->messageBodies[1]->kind = ImBodyKind::kCommand;  // no command text
  auto picture = text("m3", "class301", 12, "");
  picture->messageType = kImGroupChat;
  picture->groupSenderName = "20011";
  picture->messageBodies[0]->kind = ImBodyKind::kImage;
  picture->messageBodies[0]->localPath = "/home/u/media/a b.jpg";
  picture->messageBodies[0]->remotePath = "http://127.0.0.1:8082/im/a.jpg";
  picture->messageBodies[0]->width = 640;
  picture->messageBodies[0]->height = 480;
  // A message with no bodies and only default values covers the empty array and empty strings.
  auto empty = std::make_shared<ImMessage>();
  for (const auto& message : {words, command, picture, empty}) {
    SCOPED_TRACE(message->messageId);
    const std::string bytes = ImStore::encode(*message);
    EXPECT_EQ(bytes, nlohmannEncoding(*message));
    auto back = ImStore::decode(bytes);
    ASSERT_TRUE(back);
    // Encoding the decoded message again checks every stored field at once, since a field lost in
    // decoding would change the bytes.
    EXPECT_EQ(ImStore::encode(*back), bytes);
  }

  // Bytes that are not UTF-8 (cut short, overlong, a surrogate, past U+10FFFF) still read back.
  auto broken = text("m4", "20002", 1, "a\xE4\xB8 b\xC0\xAF c\xED\xA0\x80 d\xF4\x90\x80\x80 e\xFF");
  // Not compared with nlohmannEncoding, because dump() throws on invalid UTF-8 by default.
  auto back = ImStore::decode(ImStore::encode(*broken));
  ASSERT_TRUE(back);
  // The cut-off sequence E4 B8 becomes one U+FFFD, whose bytes are EF BF BD; with the "a" that
  // makes the four bytes compared. The final FF is replaced too, so the text ends in BD.
  EXPECT_EQ(back->firstBody()->text.substr(0, 4), "a\xEF\xBF\xBD");
  EXPECT_EQ(back->firstBody()->text.find_first_of("\xC0\xED\xF4\xFF"), std::string::npos);
  EXPECT_EQ(back->firstBody()->text.back(), '\xBD');
}

TEST(ImLocalDataTest, CountsUnreadHidesRemovedConversationsUntilTheirNextMessage) {
  auto store = std::make_shared<ImStore>(OrderedStore::inMemory());
  ImLocalData local(store);
  EXPECT_TRUE(local.addIncoming(text("1", "20011", 10)));
  EXPECT_TRUE(local.addIncoming(text("2", "20011", 20)));
  EXPECT_FALSE(local.addIncoming(text("2", "20011", 20))) << "a repeated id is not counted again";
  auto mine = text("3", "20002", 30);
  local.addOutgoing(mine);

  auto conversation = local.conversationFor("20011", kImChat);
  EXPECT_EQ(conversation->unreadMessagesCount, 2);
  EXPECT_EQ(conversation->latestMessage->messageId, "2");
  // Compares pointers, not contents: the conversation must show the very object passed to
  // addOutgoing, so that later changes to its state are seen.
  EXPECT_EQ(local.conversationFor("20002", kImChat)->latestMessage, mine) << "the live object of a message being sent";
  EXPECT_EQ(local.conversationFor("20002", kImChat)->unreadMessagesCount, 0);

  local.markAllRead(conversation);
  // With these arguments the conversation leaves the list while its messages stay loadable.
  // Message "4" then brings it back, raising loadAll from one entry to two.
  local.removeConversation("20002", false, true);
  auto all = local.loadAll(false);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->chatter, "20011");
  EXPECT_EQ(all[0]->unreadMessagesCount, 0);
  EXPECT_EQ(store->conversation("20011")->unread, 0) << "the read state is stored";
  local.markAllRead(conversation);
  EXPECT_EQ(store->conversation("20011")->unread, 0) << "marking it read again keeps it read";
  EXPECT_EQ(local.load(local.conversationFor("20002", kImChat), 10, INT64_MAX).size(), 1u) << "its messages are kept";

  local.addIncoming(text("4", "20002", 40));
  EXPECT_EQ(local.loadAll(false).size(), 2u);
}

}  // namespace
}  // namespace qkl
