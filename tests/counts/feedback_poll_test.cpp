// The feedback poll on a virtual clock: every 300 s the feedback client is asked; new replies
// light the profile area, and every answer is announced.

#include <gtest/gtest.h>

#include "foundation/VirtualMainQueue.h"
#include "platform/FakePushClient.h"
#include "platform/FeedbackClient.h"
#include "shell/QKLPushManager.h"

namespace {

// Answers inside the call itself, so once advance() returns the manager has already handled the
// reply and tests can assert without waiting. Tests set replies before a poll falls due; error
// stays empty here, so each fetch reports success.
class ScriptedFeedback final : public qkl::FeedbackClient {
 public:
  void post(const Message&, Completion completion) override {
    if (completion) completion(std::nullopt);
  }
  void fetchNewReplies(Completion done) override {
    ++fetches;
    done(error);
  }
  size_t newReplyCount() const override { return replies; }

  int fetches = 0;
  size_t replies = 0;
  std::optional<qkl::Error> error;
};

class FeedbackPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Must come before create(), so that the poll's timer runs on virtual time and advance() can
    // drive it.
    previous_ = qkl::MainQueue::setCurrent(queue_);
    QKLPushManager::Environment environment;
    environment.pushClient = std::make_shared<qkl::FakePushClient>();
    environment.feedback = feedback_;
    // Creation alone starts the poll: the first test sees a fetch at 300 s without having called
    // anything on the manager.
    manager_ = QKLPushManager::create(environment);
    manager_->feedbackNewRepliesDidChanged().subscribeNext(
        [this](const std::optional<qkl::Error>& error) { announced_.push_back(error); });
    manager_->remoteNoticeProfile().subscribeNext([this](const qkl::ProfileCountSource::Counts& counts) {
      // Empty counts are skipped, which makes it safe for tests to dereference the entries of
      // profile_.
      if (counts) profile_.push_back(counts);
    });
  }
  void TearDown() override {
    // The manager goes first, while its queue is still current; work left on that queue then runs
    // before the previous queue is restored.
    manager_.reset();
    queue_->runUntilIdle();
    qkl::MainQueue::setCurrent(previous_);
  }

  std::shared_ptr<qkl::VirtualMainQueue> queue_ = std::make_shared<qkl::VirtualMainQueue>();
  std::shared_ptr<qkl::MainQueue> previous_;
  std::shared_ptr<ScriptedFeedback> feedback_ = std::make_shared<ScriptedFeedback>();
  std::shared_ptr<QKLPushManager> manager_;
  std::vector<std::optional<qkl::Error>> announced_;
  std::vector<qkl::ProfileCountSource::Counts> profile_;
};

TEST_F(FeedbackPollTest, AsksEvery300SecondsAndLightsTheProfileOnNewReplies) {
  // Stopping one second short shows that nothing is fetched at the start or early.
  queue_->advance(std::chrono::seconds(299));
  EXPECT_EQ(feedback_->fetches, 0);
  queue_->advance(std::chrono::seconds(1));
  EXPECT_EQ(feedback_->fetches, 1);
  EXPECT_TRUE(profile_.empty()) << "no new replies leave the profile area alone";
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_FALSE(announced_[0]);

  feedback_->replies = 2;
  queue_->advance(std::chrono::seconds(300));
  EXPECT_EQ(feedback_->fetches, 2);
  ASSERT_EQ(profile_.size(), 1u);
  EXPECT_EQ(profile_[0]->front()->key(), std::optional<std::string>(QKLPushManager::kFeedbackReplyKey));
  EXPECT_EQ(profile_[0]->front()->value(), std::optional<std::string>("new"));
  EXPECT_EQ(announced_.size(), 2u);

  // A restart of the poll replaces the running timer rather than adding one.
  manager_->autoFetchFeedbackNewReplies();
  // The restart happened at 600 s, so a surviving old timer would also fire at 900 s and make the
  // count 4.
  queue_->advance(std::chrono::seconds(300));
  EXPECT_EQ(feedback_->fetches, 3);
}

// A deployment may poll more often: the configured interval replaces the 300 s.
TEST_F(FeedbackPollTest, AConfiguredIntervalReplacesThe300Seconds) {
  QKLPushManager::Environment environment;
  environment.pushClient = std::make_shared<qkl::FakePushClient>();
  // A separate client keeps this count apart from the fixture's manager, which polls on the same
  // queue.
  auto often = std::make_shared<ScriptedFeedback>();
  environment.feedback = often;
  environment.feedbackPollSeconds = 10;
  auto manager = QKLPushManager::create(environment);
  queue_->advance(std::chrono::seconds(9));
  EXPECT_EQ(often->fetches, 0);
  queue_->advance(std::chrono::seconds(1));
  EXPECT_EQ(often->fetches, 1);
  // One advance covers the ticks due at 20 s and 30 s, taking the count from 1 to 3, so the timer
  // repeats at the configured interval.
  queue_->advance(std::chrono::seconds(20));
  EXPECT_EQ(often->fetches, 3);
}

}  // namespace
