/*
 * Checks the order in which the fake client reports logins, sends and a sign-in elsewhere, and
 * that nothing is reported before the main queue runs. A recorder registered as delegate turns
 * each callback into a string, so one list comparison covers order, delivery state and errors
 * together.
 */
#include "im/FakeImClient.h"

#include <gtest/gtest.h>

#include "foundation/VirtualMainQueue.h"

namespace qkl {
namespace {

struct Recorder : ImChatListener {
  std::vector<std::string> events;
  void didLoginWithInfo(const std::optional<ImLoginInfo>& info, const std::optional<ImError>& error) override {
    // info is read only when there is no error, as it may be empty after a failed login.
    events.push_back(error ? "login failed" : "login " + info->username);
  }
  void willSendMessage(const ImMessagePtr& message, const std::optional<ImError>&) override {
    events.push_back("will send " + std::to_string(message->deliveryState));
  }
  void didSendMessage(const ImMessagePtr& message, const std::optional<ImError>& error) override {
    events.push_back("sent " + std::to_string(message->deliveryState) + (error ? " error" : ""));
  }
  void didLoginFromOtherDevice() override { events.push_back("elsewhere"); }
};

class FakeImClientTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = MainQueue::setCurrent(queue_);
    client_.addDelegate(recorder_);
  }
  void TearDown() override { MainQueue::setCurrent(previous_); }

  std::shared_ptr<VirtualMainQueue> queue_ = std::make_shared<VirtualMainQueue>();
  std::shared_ptr<MainQueue> previous_;
  FakeImClient client_;
  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(FakeImClientTest, DeliversOutcomesOnTheMainQueueNeverInsideTheCall) {
  int completions = 0;
  client_.asyncLogin("20001", "pw", [&](const auto&, const auto&) { ++completions; });
  auto message = client_.asyncSendMessage(client_.makeMessage("20011", {makeTextBody("hi")}));
  EXPECT_EQ(message->deliveryState, kImDelivering);
  EXPECT_EQ(completions, 0);
  EXPECT_TRUE(recorder_->events.empty());

  // Set after the first send but before the queue runs. The first message still ends as "sent 2"
  // and only the second as "sent 3 error", so a send's outcome is settled when it is called.
  client_.sendError = ImError{kImErrorServerError, "refused"};
  client_.asyncSendMessage(client_.makeMessage("20011", {makeTextBody("again")}));
  client_.conflict();
  queue_->runUntilIdle();
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(recorder_->events, (std::vector<std::string>{"login 20001", "will send 1", "sent 2", "will send 1", "sent 3 error", "elsewhere"}));
  EXPECT_FALSE(client_.isLoggedIn());
  // Both messages are found, the refused one too, and they can still be loaded after the conflict
  // has ended the login.
  EXPECT_EQ(client_.loadMessages(client_.conversationForChatter("20011", kImChat), 10, INT64_MAX).size(), 2u);
}

}  // namespace
}  // namespace qkl
