/*
 * Sends feed posts through the queue against scripted answers and checks the requests sent, the
 * state left behind and what subscribers to the feed channels hear. A request's photo list starts
 * as ids; the manager's context maps them to urls, and once the list is rewritten the task is
 * marked ready and no longer needs the context. Answers and context have to be in place before
 * resume(), and run() then lets the waiting work go on.
 */
#include <gtest/gtest.h>

#include "taskqueue/TaskQueueFixture.h"

namespace {

using PostFeedTaskTest = TaskQueueTest;

TEST_F(PostFeedTaskTest, AfterAFailedSendTheRewrittenListGoesAgainWithoutTheContext) {
  // The argument is the number of sends that fail before one succeeds.
  answerPosts(1);
  auto manager = makeManager();
  Post post = makePost(0);
  post.post->postRequest()->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"id-1", "id-2"}));
  manager->context() = {{"id-2", "http://b"}, {"id-1", "http://a"}};
  manager->addTask(post.head);
  // Hold the second attempt until the context is gone.
  manager->resume();
  // The first attempt goes out inside resume(), while the retry waits for run(); the context can
  // be emptied between the two.
  ASSERT_EQ(sentPosts_.size(), 1u);
  EXPECT_TRUE(post.post->ready());
  manager->context().clear();
  run();
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{"http://a", "http://b"}, {"http://a", "http://b"}}));
  EXPECT_TRUE(manager->taskQueue().empty());
}

TEST_F(PostFeedTaskTest, TheRewrittenRequestAndItsFlagAreStored) {
  auto task = QKLPostFeedTask::createTask(std::make_shared<QKLPostFeedReq>());
  task->postRequest()->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"http://a"}));
  task->postRequest()->setFakeId("fake");
  task->setReady(true);
  // Archived as a pointer to the base class, so the cast below also shows that the concrete class
  // came back.
  auto restored = qkl::unarchive<std::shared_ptr<QKLTask>>(qkl::archivedDataOf(std::shared_ptr<QKLTask>(task)));
  ASSERT_TRUE(restored && *restored);
  auto post = std::dynamic_pointer_cast<QKLPostFeedTask>(*restored);
  ASSERT_NE(post, nullptr);
  EXPECT_TRUE(post->ready());
  EXPECT_EQ(post->fakeId(), "fake");
  EXPECT_EQ(*post->postRequest()->photoList(), std::vector<std::string>{"http://a"});
}

TEST_F(PostFeedTaskTest, APhotoWithoutARecordedUrlIsNeverPostedShortOfIt) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(0);
  post.post->postRequest()->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"id-1", "id-2"}));
  manager->context() = {{"id-1", "http://a"}};
  manager->addTask(post.head);
  manager->resume();
  run();
  // All or nothing: with no url for id-2 the post is given up unsent, and the list keeps both ids
  // instead of being half rewritten.
  EXPECT_TRUE(sentPosts_.empty());
  EXPECT_EQ(post.post->state(), TaskStatePending);
  EXPECT_FALSE(post.post->ready());
  EXPECT_EQ(*post.post->postRequest()->photoList(), (std::vector<std::string>{"id-1", "id-2"}));
}

TEST_F(PostFeedTaskTest, AGivenUpPostWithoutPhotosShowsItsPlaceholderAsFailedOnce) {
  answerPosts(3);
  auto manager = makeManager();
  Post post = makePost(0);
  post.placeholder->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"file:///staged"}));
  int announced = 0;
  // skip(1) leaves the first value on the channel out of the count.
  qkl::ScopedDisposable scope(feeds_->postChannel().followingTerminal().signal().skip(1).subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed == post.placeholder) ++announced;
      }));
  manager->addTask(post.head);
  manager->resume();
  run();
  // Three failed sends use up a new task's three attempts, yet the failure is announced once, not
  // once per send.
  EXPECT_EQ(sentPosts_.size(), 3u);
  EXPECT_EQ(post.post->state(), TaskStatePending);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(post.placeholder->photoList(), nullptr) << "it takes the request's (absent) photo list";
  EXPECT_EQ(feeds_->fakeFeedList().size(), 1u);
}

TEST_F(PostFeedTaskTest, TheStoredFeedReplacesItsPlaceholder) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(0, "call 13812345678");
  feeds_->setActID(42, post.placeholder->uuid());
  std::vector<std::shared_ptr<QKLFeed>> updates;
  qkl::ScopedDisposable scope(feeds_->updateChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) updates.push_back(feed);
      }));
  manager->addTask(post.head);
  manager->resume();
  run();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->feedId(), 701);
  // The stored feed has its own feedId but takes over the placeholder's uuid.
  EXPECT_EQ(updates[0]->uuid(), post.placeholder->uuid());
  EXPECT_TRUE(updates[0]->isEqualToFeed(*post.placeholder));
  EXPECT_EQ(updates[0]->content()->links()->at(0)->link(), "telprompt://13812345678");
  EXPECT_TRUE(feeds_->fakeFeedList().empty());
  EXPECT_EQ(feeds_->actIDForFakeFeedID(post.placeholder->uuid()), 0);
}

TEST_F(PostFeedTaskTest, AReplyWhosePlaceholderWasDeletedStillGoesOutWithoutUuid) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(0, "no links here");
  // The placeholder goes before the post is even queued, so the reply finds no uuid to take over;
  // the update is still announced.
  feeds_->deleteChannel().leadingTerminal().sendNext(post.placeholder);
  ASSERT_TRUE(feeds_->fakeFeedList().empty());
  std::vector<std::shared_ptr<QKLFeed>> updates;
  qkl::ScopedDisposable scope(feeds_->updateChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) updates.push_back(feed);
      }));
  manager->addTask(post.head);
  manager->resume();
  run();
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_FALSE(updates[0]->uuid().has_value());
  // Text without links gives a null list, not an empty one.
  EXPECT_EQ(updates[0]->content()->links(), nullptr);
}

}  // namespace
