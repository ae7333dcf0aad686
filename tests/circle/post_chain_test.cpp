/*
 * Runs whole post chains through the task queue: upload tasks linked ahead of a post task, with a
 * fake HTTP client taking the photo puts and sentPosts_ recording the photo list of each send. An
 * upload records its URL in the manager's context under its task ID, and the post swaps the ids in
 * its photo list for those URLs before it goes out. A placeholder in the feed manager stands for
 * the post until the stored feed replaces it. The restart tests build a second manager over the
 * same store, which restores the queue from there.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "circle/PostFixture.h"
#include "platform/AtomicFile.h"

namespace {

using PostChainTest = PostTest;

TEST_F(PostChainTest, AfterAFailedSendTheRewrittenListGoesAgainWithoutTheContext) {
  // The argument is how many sends fail before one is answered, so this post needs two attempts.
  answerPosts(1);
  auto manager = makeManager();
  Post post = makePost(0);
  post.post->postRequest()->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"id-1", "id-2"}));
  manager->context() = {{"id-2", "http://b"}, {"id-1", "http://a"}};
  manager->addTask(post.head);
  // Hold the second attempt until the context is gone.
  manager->resume();
  // The first attempt is made inside resume() itself, which leaves room to change the context
  // before run() brings on the second.
  ASSERT_EQ(sentPosts_.size(), 1u);
  EXPECT_TRUE(post.post->ready());
  // An attempt that still looked up ids would now find no URL and could not send. Since ready()
  // marks the list as rewritten, the retry sends it as it stands.
  manager->context().clear();
  run();
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{"http://a", "http://b"}, {"http://a", "http://b"}}));
  EXPECT_TRUE(manager->taskQueue().empty());
}

TEST_F(PostChainTest, TheRewrittenRequestAndItsFlagAreStored) {
  auto task = QKLPostFeedTask::createTask(std::make_shared<QKLPostFeedReq>());
  task->postRequest()->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"http://a"}));
  task->postRequest()->setFakeId("fake");
  task->setReady(true);
  // Archived through the base pointer, as the queue stores its tasks, so the concrete type has to
  // survive the round trip for the cast below to work.
  auto restored = qkl::unarchive<std::shared_ptr<QKLTask>>(qkl::archivedDataOf(std::shared_ptr<QKLTask>(task)));
  ASSERT_TRUE(restored && *restored);
  auto post = std::dynamic_pointer_cast<QKLPostFeedTask>(*restored);
  ASSERT_NE(post, nullptr);
  // Without the stored flag a restored task would take the URLs in its list for upload ids and
  // look them up in the context.
  EXPECT_TRUE(post->ready());
  EXPECT_EQ(post->fakeId(), "fake");
  EXPECT_EQ(*post->postRequest()->photoList(), std::vector<std::string>{"http://a"});
}

TEST_F(PostChainTest, APhotoWithoutARecordedUrlIsNeverPostedShortOfIt) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(0);
  post.post->postRequest()->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"id-1", "id-2"}));
  // Only id-1 has a URL. The post must not go out with one photo of two, and its list must keep
  // both ids instead of being half rewritten.
  manager->context() = {{"id-1", "http://a"}};
  manager->addTask(post.head);
  manager->resume();
  run();
  EXPECT_TRUE(sentPosts_.empty());
  EXPECT_EQ(post.post->state(), TaskStatePending);
  EXPECT_FALSE(post.post->ready());
  EXPECT_EQ(*post.post->postRequest()->photoList(), (std::vector<std::string>{"id-1", "id-2"}));
}

TEST_F(PostChainTest, AGivenUpPostWithoutPhotosShowsItsPlaceholderAsFailedOnce) {
  // Three failures use up the three attempts a task has, after which the queue gives the post up
  // and leaves it pending.
  answerPosts(3);
  auto manager = makeManager();
  Post post = makePost(0);
  post.placeholder->setPhotoList(std::make_shared<std::vector<std::string>>(std::vector<std::string>{"file:///staged"}));
  int announced = 0;
  // The channel replays its last value to a new listener, here the announcement made when the post
  // was written; skip(1) drops it so that only the failure is counted.
  qkl::ScopedDisposable scope(feeds_->postChannel().followingTerminal().signal().skip(1).subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed == post.placeholder) ++announced;
      }));
  manager->addTask(post.head);
  manager->resume();
  run();
  EXPECT_EQ(sentPosts_.size(), 3u);
  EXPECT_EQ(post.post->state(), TaskStatePending);
  // Three sends failed, but the placeholder is announced only once, when the post is given up.
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(post.placeholder->photoList(), nullptr) << "it takes the request's (absent) photo list";
  EXPECT_EQ(feeds_->fakeFeedList().size(), 1u);
}

TEST_F(PostChainTest, TheStoredFeedReplacesItsPlaceholder) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(0, "call 13812345678");
  // Maps an activity to the placeholder; the mapping has to be gone once the stored feed arrives,
  // when the lookup gives 0 again.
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
  // The stored feed takes over the placeholder's uuid, and isEqualToFeed matches the two although
  // the server gave the stored feed an id of its own.
  EXPECT_EQ(updates[0]->uuid(), post.placeholder->uuid());
  EXPECT_TRUE(updates[0]->isEqualToFeed(*post.placeholder));
  EXPECT_EQ(updates[0]->content()->links()->at(0)->link(), "telprompt://13812345678");
  EXPECT_TRUE(feeds_->fakeFeedList().empty());
  EXPECT_EQ(feeds_->actIDForFakeFeedID(post.placeholder->uuid()), 0);
}

TEST_F(PostChainTest, AReplyWhosePlaceholderWasDeletedStillGoesOutWithoutUuid) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(0, "no links here");
  // Deletes only the placeholder. The task is still queued below, so the reply arrives with
  // nothing to take a uuid from.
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
  // With no links found the field stays null here, whereas detectLinks itself returns an empty
  // list.
  EXPECT_EQ(updates[0]->content()->links(), nullptr);
}

// A second tap on "resend" while the resent post is still on its way must not start it again.
TEST_F(PostChainTest, ResendingAPostThatIsRunningLeavesItsWorkAlone) {
  // The request stays on its way until the transport lets go of it at the end of the test.
  std::vector<qkl::Subscriber<std::shared_ptr<qkl::ProtocolStruct>>> onTheWay;
  int sends = 0;
  send_ = [&sends, &onTheWay](std::shared_ptr<qkl::ProtocolStruct>) {
    ++sends;
    return QKLResponseSignal::create([&onTheWay](const qkl::Subscriber<std::shared_ptr<qkl::ProtocolStruct>>& subscriber) {
      // Keeping the subscriber without sending it a value, an error or a completion leaves the
      // request open.
      onTheWay.push_back(subscriber);
      return qkl::Disposable();
    });
  };
  auto manager = makeManager();
  Post post = makePost(0);
  manager->addTask(post.head);
  manager->resume();
  run();
  ASSERT_EQ(post.head->state(), TaskStateRunning);
  posts_->resendFakeFeed(*post.placeholder->uuid());
  run();
  EXPECT_EQ(sends, 1);
  EXPECT_EQ(post.head->state(), TaskStateRunning);
  // Starting took one of the three attempts. A resend that refilled the count of a running chain
  // would show 3 here.
  EXPECT_EQ(post.head->retryCount(), 2);
  onTheWay.clear();
  run();
}

TEST_F(PostChainTest, ARetriedChainUploadsOnlyThePhotoThatFailed) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(2, "see www.a.com");
  manager->addTask(post.head);
  // The replies are used up in order: the first photo succeeds, the second is refused, and the
  // third reply serves the retry of the second.
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  http_->enqueue(qkl::FakeHttpClient::reply(403));  // refused: no retry inside the client
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  std::vector<std::shared_ptr<QKLFeed>> updates;
  qkl::ScopedDisposable listening(feeds_->updateChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) updates.push_back(feed);
      }));
  manager->resume();
  run();

  const auto requests = http_->requests();
  // A chain started over from the beginning would need four puts: a, b, a, b. The recorded URL of
  // the first photo lets the retry go straight to b.
  ASSERT_EQ(requests.size(), 3u);
  const std::string a = "http://img-bucket.oss.test/" + post.uploads[0]->imageName();
  const std::string b = "http://img-bucket.oss.test/" + post.uploads[1]->imageName();
  EXPECT_EQ(requests[0].request.url, a);
  EXPECT_EQ(requests[1].request.url, b);
  EXPECT_EQ(requests[2].request.url, b);
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{a, b}}));

  // The stored feed took the placeholder's place.
  EXPECT_TRUE(feeds_->fakeFeedList().empty());
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0]->uuid(), post.placeholder->uuid());
  ASSERT_TRUE(updates[0]->content()->links());
  EXPECT_EQ(updates[0]->content()->links()->at(0)->link(), "http://www.a.com");

  // The finished chain left nothing behind.
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(manager->context().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

TEST_F(PostChainTest, AGivenUpChainShowsItsPlaceholderAsFailedAndCanBeResent) {
  answerPosts();
  auto manager = makeManager();
  Post post = makePost(1);
  // With its staged file gone the upload fails in every attempt, so the chain is given up before
  // the post at its end is reached.
  std::filesystem::remove(post.uploads[0]->uploadPath());
  int announced = 0;
  qkl::ScopedDisposable listening(feeds_->postChannel().followingTerminal().signal().subscribeNext(
      [&](const std::shared_ptr<QKLFeed>& feed) {
        if (feed) ++announced;
      }));
  announced = 0;  // the replay of the writer's own announcement
  manager->addTask(post.head);
  manager->resume();
  run();
  EXPECT_EQ(post.head->state(), TaskStatePending);
  EXPECT_EQ(announced, 1);
  EXPECT_EQ(feeds_->fakeFeedList().size(), 1u);
  EXPECT_EQ(manager->pendingTasks().size(), 1u);
  EXPECT_TRUE(sentPosts_.empty());

  // Resend with the photo back in place.
  auto image = qkl::JpegScaler::encode(gradientImage(10, 10), 0.6);
  // The call returns an error that is false on success, hence ASSERT_FALSE.
  ASSERT_FALSE(qkl::writeFileAtomically(post.uploads[0]->uploadPath(), *image));
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  // An id that belongs to no chain must leave the given-up one pending.
  posts_->resendFakeFeed("another placeholder");
  EXPECT_EQ(post.head->state(), TaskStatePending);
  posts_->resendFakeFeed(*post.placeholder->uuid());
  // Resending gives the tasks of the chain three attempts again and starts the head at once, which
  // takes one: the head shows 2 and the post, not yet reached, 3.
  EXPECT_EQ(post.head->retryCount(), 2);
  EXPECT_EQ(post.post->retryCount(), 3);
  run();
  EXPECT_EQ(sentPosts_.size(), 1u);
  EXPECT_TRUE(manager->taskQueue().empty());
}

TEST_F(PostChainTest, ARestoredChainCarriesOnAfterARestart) {
  answerPosts();
  {
    auto manager = makeManager();
    Post post = makePost(2);
    manager->addTask(post.head);
    // One reply for two puts: the second finds none and stays open, which stands for a process
    // ending in the middle of an upload.
    http_->enqueue(qkl::FakeHttpClient::reply(200));
    manager->resume();
    run();  // the first photo is up; the second put hangs when the process ends
    ASSERT_EQ(http_->requests().size(), 2u);
    QKLTaskManager::setSharedManager(nullptr);
    posts_.reset();  // with the queue it posts through
  }
  http_->cancelAll();  // the process is gone, and its exchange with it
  run();
  // Counted after the cancelled exchange has settled, so that only puts made by the new manager
  // add to it.
  const size_t before = http_->requests().size();
  auto manager = makeManager();
  ASSERT_EQ(manager->taskQueue().size(), 1u);
  // The attempt cut off by the restart stays spent: 2 of 3 are left, and restoring does not refill
  // them.
  EXPECT_EQ(manager->taskQueue().front()->retryCount(), 2);
  http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resume();
  run();
  EXPECT_EQ(http_->requests().size(), before + 1) << "only the second photo goes up again";
  ASSERT_EQ(sentPosts_.size(), 1u);
  EXPECT_EQ(sentPosts_[0].size(), 2u);
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// Posts the queue gave up are still given up after a restart (the store, the queue and the
// placeholders read again from the same files): their placeholders and activity come back, and
// they are neither sent by themselves nor shown as waiting, until one is resent and the other
// deleted.
TEST_F(PostChainTest, GivenUpPostsStayGivenUpAcrossARestartUntilResentOrDeleted) {
  // Two posts with three attempts each: six failures give up both.
  answerPosts(6);
  std::string resent;
  std::string deleted;
  {
    auto manager = makeManager();
    Post first = makePost(0, "resend me");
    Post second = makePost(0, "delete me");
    resent = *first.placeholder->uuid();
    deleted = *second.placeholder->uuid();
    feeds_->setActID(7, resent);
    manager->addTask(first.head);
    manager->addTask(second.head);
    manager->resume();
    run();
    // The ids come in the order in which the posts were queued.
    ASSERT_EQ(posts_->givenUpFakeIds(), (std::vector<std::string>{resent, deleted}));
    QKLTaskManager::setSharedManager(nullptr);
    posts_.reset();
  }
  run();
  feeds_.reset();
  // Both pointers hold the store, and the feed manager was released just before. Only with all of
  // them gone does openAt below read the files afresh instead of sharing what is still in memory.
  current_.reset();
  storeA_.reset();
  storeA_ = KeyValueStore::openAt(folder_, "1001");
  current_ = storeA_;
  feeds_ = QKLFeedManager::create([this] { return current_; });
  const size_t sent = sentPosts_.size();
  auto manager = makeManager();
  manager->resume();
  run();
  EXPECT_EQ(sentPosts_.size(), sent) << "not sent by itself";
  EXPECT_EQ(posts_->givenUpFakeIds(), (std::vector<std::string>{resent, deleted})) << "failed, not waiting";
  ASSERT_TRUE(feeds_->fakeFeedWithFakeId(resent));
  ASSERT_TRUE(feeds_->fakeFeedWithFakeId(deleted));
  EXPECT_EQ(feeds_->actIDForFakeFeedID(resent), 7);

  // From here on sends are answered, so the resent post succeeds at its first attempt.
  answerPosts();
  posts_->resendFakeFeed(resent);
  run();
  ASSERT_EQ(sentPosts_.size(), sent + 1);
  EXPECT_EQ(posts_->givenUpFakeIds(), (std::vector<std::string>{deleted}));
  posts_->removePostFeedTask(deleted);
  run();
  EXPECT_TRUE(posts_->givenUpFakeIds().empty());
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_EQ(sentPosts_.size(), sent + 1) << "the deleted post is never sent";
}

// The queue is never resumed here, so this covers a chain that has not started: removing it has to
// delete the staged photos itself, since no upload will run to do so.
TEST_F(PostChainTest, RemovingAPostDeletesItsStagedFiles) {
  auto manager = makeManager();
  Post post = makePost(2);
  manager->addTask(post.head);
  posts_->removePostFeedTask("unknown");
  EXPECT_EQ(manager->taskQueue().size(), 1u);
  posts_->removePostFeedTask(*post.placeholder->uuid());
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// Deleting a post while its photos go up stops the chain: the post is never sent, whichever
// upload was on its way, and the queue goes on with the next post.
struct DeleteMoment {
  // Must be greater than uploaded, because the test expects one more put to be open at the moment
  // of deletion.
  int photos;
  int uploaded;  // photos already up when the post is deleted
};

class DeletingWhileUploading : public PostTest, public ::testing::WithParamInterface<DeleteMoment> {};

TEST_P(DeletingWhileUploading, StopsTheChainSoThePostIsNeverSent) {
  const int uploaded = GetParam().uploaded;
  answerPosts();
  auto manager = makeManager();
  Post deleted = makePost(GetParam().photos);
  Post next = makePost(0, "next");
  manager->addTask(deleted.head);
  manager->addTask(next.head);
  // Only as many replies as photos that should be up, so the put after them stays open when the
  // post is deleted.
  for (int i = 0; i < uploaded; ++i) http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resume();
  run();
  const size_t puts = http_->requests().size();
  ASSERT_EQ(puts, static_cast<size_t>(uploaded) + 1) << "the next put is on its way";
  ASSERT_EQ(manager->runningTask(), deleted.head);

  posts_->removePostFeedTask(*deleted.placeholder->uuid());
  run();
  // The cancelling is checked only while the head's own put is open. With one photo up the open
  // put belongs to a linked task, and the test asks only that its outcome starts nothing more.
  if (uploaded == 0) {
    EXPECT_EQ(http_->pendingCount(), 0u) << "the first photo's put is cancelled";
  }
  // Whatever was still on its way now succeeds, and so would any later put.
  for (int i = 0; i < 3; ++i) http_->enqueue(qkl::FakeHttpClient::reply(200));
  run();
  EXPECT_EQ(http_->requests().size(), puts) << "no further photo goes up";
  // The one entry is an empty photo list: it comes from the next post, which has no photos.
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{}})) << "only the next post is sent";
  EXPECT_TRUE(manager->taskQueue().empty());
  // The URL recorded for a photo already up has to go with its chain.
  EXPECT_TRUE(manager->context().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// A single photo whose put ends after the deletion would otherwise be posted: nothing else of the
// chain is missing.
INSTANTIATE_TEST_SUITE_P(Moments, DeletingWhileUploading,
                         ::testing::Values(DeleteMoment{1, 0}, DeleteMoment{2, 0}, DeleteMoment{2, 1}),
                         [](const auto& info) {
                           // Gives names such as 2photos1up; GoogleTest allows only letters,
                           // digits and underscores in them.
                           return std::to_string(info.param.photos) + "photos" + std::to_string(info.param.uploaded) + "up";
                         });

// A client killed while a chain made its last attempt finds the chain given up at the next start:
// the post shows as failed, keeps its staged photos and goes out when the user resends it.
TEST_F(PostChainTest, AChainCutOffInItsLastAttemptIsGivenUpAndCanBeResent) {
  answerPosts();
  Post post = makePost(2);
  // Running with no attempts left is what the store holds when the process ends during the last
  // attempt. It is written to the store before the manager is made, as the manager restores its
  // queue on creation.
  post.head->setState(TaskStateRunning);
  post.head->setRetryCount(0);
  storeA_->put(QKLTaskManager::kTaskQueueKey, std::vector<std::shared_ptr<QKLTask>>{post.head});
  auto manager = makeManager();
  ASSERT_EQ(manager->taskQueue().size(), 1u);
  EXPECT_EQ(manager->taskQueue().front()->state(), TaskStatePending);
  EXPECT_EQ(manager->pendingTasks().size(), 1u);
  EXPECT_EQ(feeds_->fakeFeedList().size(), 1u) << "the placeholder stays, now as a failed post";
  manager->resume();
  run();
  EXPECT_TRUE(http_->requests().empty()) << "a given-up chain waits for the user";

  // Neither photo had been put before, so the resent chain needs a reply for both.
  for (int i = 0; i < 2; ++i) http_->enqueue(qkl::FakeHttpClient::reply(200));
  posts_->resendFakeFeed(*post.placeholder->uuid());
  run();
  ASSERT_EQ(sentPosts_.size(), 1u);
  EXPECT_EQ(sentPosts_[0].size(), 2u);
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(feeds_->fakeFeedList().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

// Whatever the restore filter drops is cleaned: nothing would ever run it or delete its photos.
TEST_F(PostChainTest, AStoredChainThatIsDroppedAtRestartLeavesNoStagedFile) {
  std::vector<std::shared_ptr<QKLTask>> stored;
  // Neither a finished chain nor one with an unknown state such as 9 is restored.
  for (int64_t state : {int64_t{TaskStateFinished}, int64_t{9}}) {
    Post post = makePost(1);
    post.head->setState(state);
    stored.push_back(post.head);
  }
  Post noAttempts = makePost(1);
  // No attempts left, but not marked as running: this chain is dropped, while a running one with
  // none left is kept as given up, as the test above shows.
  noAttempts.head->setRetryCount(0);
  stored.push_back(noAttempts.head);
  storeA_->put(QKLTaskManager::kTaskQueueKey, stored);
  // The context entry belongs to a dropped chain, so it has to disappear along with it.
  storeA_->put(QKLTaskManager::kTaskContextKey,
               std::map<std::string, std::string>{{noAttempts.head->taskID(), "http://img-bucket.oss.test/x"}});
  ASSERT_FALSE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
  auto manager = makeManager();
  EXPECT_TRUE(manager->taskQueue().empty());
  EXPECT_TRUE(manager->context().empty());
  EXPECT_TRUE(std::filesystem::is_empty(QKLUploadTask::stagingFolder()));
}

}  // namespace

namespace {

// A queue as the client stored it: a post of two photos ("运动会", created at 1765000000) whose
// first photo is up (its URL is in the context) and whose second waits, cut off while running
// with two attempts left; behind it a post without photos, given up. The stored form of chains
// must not change, so the file is never written again.
std::filesystem::path storedQueueFixture() {
  // Without QKL_SOURCE_DIR the path is relative to the working directory, so the test then has to
  // be started from the source folder.
  const char* root = std::getenv("QKL_SOURCE_DIR");
  return std::filesystem::path(root ? root : ".") / "tests" / "circle" / "data" / "stored_post_queue.cbor";
}

// These ids are compared with those in the stored queue and have to match it exactly.
constexpr const char* kFirstUpload = "0b7e4d0c-1111-4a4a-8c8c-000000000001";
constexpr const char* kSecondUpload = "0b7e4d0c-1111-4a4a-8c8c-000000000002";
constexpr const char* kPhotoPost = "0b7e4d0c-1111-4a4a-8c8c-000000000003";
constexpr const char* kTextPost = "0b7e4d0c-1111-4a4a-8c8c-000000000004";
constexpr const char* kFirstUrl = "http://img-bucket.oss.test/image_first";

TEST_F(PostChainTest, AQueueStoredByAnEarlierClientRestoresAndPosts) {
  std::ifstream file(storedQueueFixture(), std::ios::binary);
  ASSERT_TRUE(file) << storedQueueFixture();
  // The extra parentheses round the first argument keep this from being parsed as a function
  // declaration.
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  auto stored = qkl::unarchiveValue(bytes);
  ASSERT_TRUE(stored);
  // Goes in as a plain value, not as task objects, so that turning it into tasks is left to the
  // manager under test.
  storeA_->putValue(QKLTaskManager::kTaskQueueKey, *stored);
  storeA_->put(QKLTaskManager::kTaskContextKey, std::map<std::string, std::string>{{kFirstUpload, kFirstUrl}});
  auto image = qkl::JpegScaler::encode(gradientImage(10, 10), 0.6);
  std::filesystem::create_directories(QKLUploadTask::stagingFolder());
  // Only the second photo gets a staged file. The first is already up, and the chain must get by
  // without its file.
  ASSERT_FALSE(qkl::writeFileAtomically(QKLUploadTask::stagingFolder() / "image_second", *image));

  answerPosts();
  auto manager = makeManager();
  ASSERT_EQ(manager->taskQueue().size(), 2u);
  const auto& head = manager->taskQueue()[0];
  ASSERT_NE(std::dynamic_pointer_cast<QKLUploadTask>(head), nullptr);
  EXPECT_EQ(head->taskID(), kFirstUpload);
  EXPECT_EQ(head->state(), TaskStateWaiting) << "cut off while running, with attempts left";
  // Being restored costs no attempt: the two that were stored are still there.
  EXPECT_EQ(head->retryCount(), 2);
  EXPECT_EQ(head->createTime(), qkl::Clock::TimePoint(std::chrono::seconds(1765000000)));
  ASSERT_TRUE(head->linkedTask());
  EXPECT_EQ(head->linkedTask()->taskID(), kSecondUpload);
  EXPECT_EQ(std::static_pointer_cast<QKLUploadTask>(head->linkedTask())->imageName(), "image_second");
  ASSERT_TRUE(head->linkedTask()->linkedTask());
  EXPECT_EQ(head->linkedTask()->linkedTask()->taskID(), kPhotoPost);
  // The fake id belongs to the post at the end of the chain, but the lookup returns the head, the
  // task that stands in the queue.
  EXPECT_EQ(posts_->chainsWithFakeId("fake-photos"), std::vector<std::shared_ptr<QKLTask>>{head});
  const auto& text = manager->taskQueue()[1];
  ASSERT_NE(std::dynamic_pointer_cast<QKLPostFeedTask>(text), nullptr);
  EXPECT_EQ(text->taskID(), kTextPost);
  EXPECT_EQ(text->state(), TaskStatePending);
  EXPECT_EQ(posts_->chainsWithFakeId("fake-text"), std::vector<std::shared_ptr<QKLTask>>{text});

  http_->enqueue(qkl::FakeHttpClient::reply(200));
  manager->resume();
  run();
  ASSERT_EQ(http_->requests().size(), 1u) << "only the photo that was not up goes up";
  // The first URL comes from the restored context, the second from the put just made, in the order
  // of the photo list.
  EXPECT_EQ(sentPosts_, (std::vector<std::vector<std::string>>{{kFirstUrl, "http://img-bucket.oss.test/image_second"}}));
  // The given-up text post did not go out with resume(); it takes this call to send it, as the
  // second entry.
  posts_->resendFakeFeed("fake-text");
  run();
  EXPECT_EQ(sentPosts_.size(), 2u);
  EXPECT_TRUE(manager->taskQueue().empty());
}

}  // namespace
