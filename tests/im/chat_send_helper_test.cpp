/*
 * Checks that the send helper builds a message with one body, addresses it to a user or a group
 * and hands it to the client, and that a sender's id is turned into a person through a lookup
 * function. The fixture installs a virtual main queue around each sending test. That queue is
 * never run here, so a message is seen in the state it has right after the call.
 */
#include "im/QKLChatSendHelper.h"

#include <gtest/gtest.h>

#include "foundation/VirtualMainQueue.h"
#include "im/FakeImClient.h"

namespace qkl::testing {
namespace {

class ChatSendHelperTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = MainQueue::setCurrent(queue_); }
  // setCurrent returned the queue that was current before; putting it back keeps later tests in
  // the process off this fixture's queue.
  void TearDown() override { MainQueue::setCurrent(previous_); }
  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  FakeImClient client_;
};

TEST_F(ChatSendHelperTest, BuildsOneBodyMessagesForAUserOrAGroup) {
  auto text = QKLChatSendHelper::sendTextMessageWithString(client_, "你好", "class301", true, false, std::nullopt);
  EXPECT_EQ(text->messageType, kImGroupChat);
  EXPECT_EQ(text->to, "class301");
  ASSERT_EQ(text->messageBodies.size(), 1u);
  EXPECT_EQ(text->firstBody()->text, "你好");
  EXPECT_TRUE(text->ext.empty());
  EXPECT_EQ(text->deliveryState, kImDelivering) << "handed to the client's send";

  auto image = QKLChatSendHelper::sendImageMessageWithImage(client_, "\xFF\xD8jpeg", "20011", false, false, std::nullopt);
  EXPECT_EQ(image->messageType, kImChat);
  ASSERT_TRUE(image->firstBody()->image);
  EXPECT_EQ(image->firstBody()->kind, ImBodyKind::kImage);
  EXPECT_EQ(image->firstBody()->image->displayName, "image.jpg");
  EXPECT_DOUBLE_EQ(image->firstBody()->image->options->compressionQuality(), 0.8);
  EXPECT_EQ(client_.sent.size(), 2u);
}

TEST(PersonInfoTest, ResolvesTheSenderFromTheAddressBook) {
  auto known = std::make_shared<QKLPerson>();
  known->setUserId(20011);
  known->setName(std::string("李妈妈"));
  auto lookup = [&](int64_t id) { return id == 20011 ? known : nullptr; };
  struct Case {
    std::string sender;
    bool group;
    std::string expected;  // name, "-" for none; the admin also shows its avatar
  } cases[] = {
      {"20011", false, "李妈妈"}, {"20011", true, "李妈妈"}, {"20099", false, "-"},     {"0", false, "-"},
      {"-5", false, "-"},       {"abc", false, "-"},       {"", false, "-"},          {"admin", false, "管理员 "},
      {"admin", true, "管理员 http://avatars/admin.png"},
  };
  for (const auto& c : cases) {
    ImMessage message;
    message.messageType = c.group ? kImGroupChat : kImChat;
    (c.group ? message.groupSenderName : message.from) = c.sender;
    // A known id is placed here so that reading the wrong field shows: the "admin" row in a group
    // would then come out as 李妈妈.
    if (c.group) message.from = "20011";  // never read in a group
    auto person = personInfo(message, lookup, "http://avatars/admin.png");
    std::string got = "-";
    if (person) {
      got = person->name().value_or("");
      // The admin is recognised by userId -1. The space is added even without an avatar, so "管理员 "
      // with its trailing space means that none was given in a one-to-one chat.
      if (person->userId() == -1) got += " " + person->avatarUrl().value_or("");
    }
    EXPECT_EQ(got, c.expected) << c.sender << (c.group ? " in a group" : "");
  }
}

}  // namespace
}  // namespace qkl::testing
