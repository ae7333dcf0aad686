// The class-circle tab's model and the writer's model against the development server's circle
// (in process, with the demo data): paging, the cache, placeholders, the unread row, refusals and
// what the model undoes after them, and answers that arrive too late.

#include <gtest/gtest.h>

#include <deque>
#include <functional>

#include "PostFixture.h"
#include "circle/ClassCircleViewModel.h"
#include "circle/ClassCircleWriteViewModel.h"
#include "circle/MyPostRowLayout.h"
#include "common/QKLLinkTextAddition.h"
#include "circle/QKLMyPostViewModel.h"
#include "circlemodel/FeedProvdier.h"
#include "devserver/circle/CircleService.h"
#include "foundation/ErrorReason.h"
#include "foundation/RunningInstance.h"
#include "platform/AtomicFile.h"
#include "platform/JpegScaler.h"
#include "storage/QKLStorageManager.h"
#include "storage/QKLUserProfileManager.h"

namespace {

using qkl::ClassCircleViewModel;
using qkl::devserver::CircleService;
using qkl::devserver::MessageServer;

// Ids from the server's demo data. The tests lean on who shares a class: the teacher's posts reach
// both parents, while neither parent sees the other's.
constexpr int64_t kTeacher = 20001;
constexpr int64_t kParentLi = 20011;
constexpr int64_t kParentWang = 20002;  // class 302 only
constexpr int64_t kStaff = 20003;        // in no class

// Runs the models over a real CircleService called in process. Two settings decide who a model
// works for and they move separately: user_ is the user the circle answers, current_ is the store
// that holds the cached list. A test that switches users has to set the ones it needs.
class CircleModelTest : public PostTest {
 protected:
  // The order matters. The circle gets a pointer to server_'s data, the profile manager refers to
  // storage_, and signIn() at the end needs both profile_ and server_.
  void SetUp() override {
    PostTest::SetUp();
    server_ = std::make_unique<MessageServer>(MessageServer::Options{});
    circle_ = std::make_unique<CircleService>([this](int64_t id) { return server_->data().userInfo(id); });
    circle_->setDemoData(&server_->data());
    // Raised counts are only recorded, as pairs of user and key. They do not flow into counts_, so
    // an unread row appears only when a test sends a count itself.
    circle_->setCountRaiser([this](int64_t user, const std::string& key) { raised_.emplace_back(user, key); });
    circle_->seedDemo("");
    // Every request is answered by the circle as the current user; held answers wait for release().
    send_ = [this](std::shared_ptr<qkl::ProtocolStruct> request) {
      // The circle answers when the request is sent, even if the answer is then held. A held
      // answer therefore shows the circle as it was at sending time, which is what makes a late
      // answer stale. A code other than 0 becomes an error signal, so a refusal reaches the models
      // as a failed request.
      const MessageServer::ServiceReply reply = circle_->answer(request->command(), request->encode(), user_);
      QKLResponseSignal answer = reply.code == 0 ? QKLResponseSignal::just(reply.body)
                                                 : QKLResponseSignal::error(::errorWithCode(reply.code, reply.message));
      if (!hold_) return answer;
      // Each held answer gets its own gate. Its index in held_ is the order of sending, counted
      // from the first request after hold_ was set.
      auto gate = std::make_shared<qkl::Subject<bool>>();
      held_.push_back(gate);
      return gate->signal().take(1).flattenMap([answer](const bool&) { return answer; });
    };
    tasks_ = makeManager();
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    // Makes profile_ the running instance for as long as this object lives, so it has to be reset
    // before profile_ is.
    runningProfile_ = std::make_unique<qkl::RunningInstance<QKLUserProfileManager>::Scoped>(*profile_);
    signIn(kTeacher);
  }
  // Takes things down against the order of SetUp. The models go first, since their services hold
  // lambdas over this fixture and shares of feeds_, posts_ and tasks_. The circle goes before the
  // server whose data it points to, and the base class, which drops posts_ and feeds_, comes last.
  void TearDown() override {
    models_.clear();
    runningProfile_.reset();
    profile_.reset();
    storage_.reset();
    tasks_.reset();
    circle_.reset();
    server_.reset();
    PostTest::TearDown();
  }

  // Changes the user the circle answers and the profile's login user, but not current_: the models
  // go on using the same store until a test switches it.
  void signIn(int64_t user) {
    user_ = user;
    profile_->setLoginUser(server_->data().userInfo(user));
  }

  // The lambdas read the fixture's fields at each call, so a later change of user_, current_ or
  // send_ also affects models already made. feeds_, posts_ and tasks_ are copied as shared
  // pointers at the time of this call.
  qkl::CircleServices services() {
    qkl::CircleServices services;
    services.send = [this](std::shared_ptr<qkl::ProtocolStruct> request) { return send_(std::move(request)); };
    services.userStore = [this] { return current_; };
    services.loginUser = [this] { return server_->data().userInfo(user_); };
    services.feeds = feeds_;
    services.posts = posts_;
    services.tasks = tasks_;
    services.myFeedCounts = [this] { return counts_.signal(); };
    services.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    return services;
  }
  // The fixture keeps every model until TearDown. A second model shares the store and the feed
  // manager with the first, which is how the tests play the next start of the program.
  std::shared_ptr<ClassCircleViewModel> makeModel() {
    models_.push_back(ClassCircleViewModel::create(services()));
    return models_.back();
  }

  // Fetches one page; the error's text, or "" on success.
  std::string fetch(ClassCircleViewModel& model, bool loadMore) {
    // The flag has to be set before the fetch, which reads it to choose between a fresh first page
    // and the next one.
    model.setLoadMore(loadMore);
    // Stays "pending" if the signal neither completes nor fails, so comparing the result with ""
    // also catches a fetch that never ends.
    std::string failure = "pending";
    // The callbacks write to a local variable, so the signal has to end within run(). Tests that
    // hold answers subscribe by themselves instead.
    model.fetchFeedListWithActID(0).subscribe([](const bool&) {}, [&](const qkl::Error& e) { failure = errorMessage(e); },
                                              [&] { failure.clear(); });
    run();
    return failure;
  }
  void release(size_t index) {
    held_[index]->sendNext(true);
    run();
  }

  // Leaves out rows of other kinds, such as the unread row. A placeholder has the id 0 until its
  // post is stored.
  std::vector<int64_t> feedIds(const ClassCircleViewModel& model) {
    std::vector<int64_t> ids;
    for (const auto& row : model.rows()) {
      if (row.kind == ClassCircleViewModel::Row::Kind::kFeed) ids.push_back(row.feed->feedId());
    }
    return ids;
  }
  // Gives the very object the row shows, not a copy, so a test can change it in place as the page
  // does and then see what the model undoes. Null if no row has the id.
  std::shared_ptr<QKLFeed> rowFeed(const ClassCircleViewModel& model, int64_t feedId) {
    for (const auto& row : model.rows()) {
      if (row.feed && row.feed->feedId() == feedId) return row.feed;
    }
    return nullptr;
  }
  // Looks through the first page as the signed-in user sees it, so the author's post has to be
  // visible to user_ and among the ten newest. Gives 0 if there is none. The fetch also fills the
  // cache of the current store.
  int64_t newestOf(int64_t author) {
    int64_t id = 0;
    auto model = makeModel();
    fetch(*model, false);
    for (const auto& row : model->rows()) {
      if (row.feed && row.feed->user()->userId() == author) id = std::max(id, row.feed->feedId());
    }
    return id;
  }
  // Goes straight to the circle, past the model, so a model's list does not learn of the change.
  // The types used here: 0 likes, 2 deletes a post, 3 collects, 5 deletes a comment, 6 concerns a
  // user's messages.
  int32_t act(int64_t user, int32_t type, int64_t id) {
    QKLPostFeedActionReq request;
    request.setActionType(type);
    request.setActionId(id);
    return circle_->answer("PostFeedActionReq", request.encode(), user).code;
  }
  // The post goes straight into the circle without a placeholder or a signal on the feed channels,
  // so a model sees it only after its next fetch.
  void postAs(int64_t user, const std::string& text) {
    QKLPostFeedReq request;
    auto content = std::make_shared<QKLLinkText>();
    content->setText(text);
    request.setContent(content);
    ASSERT_EQ(circle_->handle("PostFeedReq", request.encode(), user).code, 0);
  }

  std::unique_ptr<MessageServer> server_;
  std::unique_ptr<CircleService> circle_;
  std::shared_ptr<QKLTaskManager> tasks_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<qkl::RunningInstance<QKLUserProfileManager>::Scoped> runningProfile_;
  std::vector<std::shared_ptr<ClassCircleViewModel>> models_;
  qkl::Subject<qkl::CircleServices::Counts> counts_;
  std::vector<std::string> cleared_;
  std::vector<std::pair<int64_t, std::string>> raised_;
  std::vector<std::shared_ptr<qkl::Subject<bool>>> held_;
  bool hold_ = false;
  int64_t user_ = 0;
};

TEST_F(CircleModelTest, PagesOfTenThenTheCacheAtTheNextStart) {
  // Five posts on top of the ten seeded ones the teacher can see make 15: a full page of ten, then
  // a last page of five.
  for (int i = 0; i < 5; ++i) postAs(kParentLi, "第" + std::to_string(i) + "条");
  auto model = makeModel();
  EXPECT_FALSE(model->hasFeed());
  ASSERT_EQ(fetch(*model, false), "");
  EXPECT_EQ(feedIds(*model).size(), 10u);
  EXPECT_EQ(model->hasMore(), true);
  EXPECT_EQ(cleared_, std::vector<std::string>{"feed.newFeed"});
  ASSERT_EQ(fetch(*model, true), "");
  const std::vector<int64_t> all = feedIds(*model);
  EXPECT_EQ(all.size(), 15u);
  EXPECT_EQ(model->hasMore(), false);
  EXPECT_EQ(cleared_.size(), 1u) << "only a fresh load clears the new-feed count";
  EXPECT_TRUE(std::is_sorted(all.rbegin(), all.rend())) << "newest first, no repeats";

  // The next start shows the list at once, from the user's store only.
  EXPECT_EQ(feedIds(*makeModel()), all);
  current_ = storeB_;
  EXPECT_TRUE(feedIds(*makeModel()).empty());
}

// The totals follow from the seeds: the teacher sees 7 + 1 + 1 + 1 = 10, parent_li 7 + 2 = 9,
// parent_wang 7 + 1 = 8, and a user in no class sees none.
TEST_F(CircleModelTest, EachUserSeesTheFeedsOfHisClassesOnly) {
  struct Case {
    int64_t user;
    size_t feeds;
  };
  // Seeded: 7 by the teacher (classes 301, 302), one each by 20011 and 20021 (301), 20002 (302).
  for (const Case& c : {Case{kTeacher, 10}, Case{kParentLi, 9}, Case{kParentWang, 8}, Case{kStaff, 0}}) {
    user_ = c.user;
    // The users other than the teacher share storeB_, so a later one starts from the list cached
    // for the one before. The fresh fetch has to replace that list, for the last user even with an
    // empty one.
    current_ = c.user == kTeacher ? storeA_ : storeB_;
    auto model = makeModel();
    ASSERT_EQ(fetch(*model, false), "");
    EXPECT_EQ(feedIds(*model).size(), c.feeds) << c.user;
    EXPECT_EQ(model->hasFeed(), c.feeds > 0) << c.user;
    // The scope line names the post's classes.
    for (const auto& row : model->rows()) {
      if (!row.feed || !row.feed->scope()) continue;
      // rfind with position 0 can match only at the start, so this is a test for the prefix.
      EXPECT_EQ(row.feed->scope()->text().value_or("").rfind("发布到：三年级", 0), 0u) << row.feed->scope()->text().value_or("");
    }
  }
}

TEST_F(CircleModelTest, TheServerChecksTheSessionUser) {
  // Both ids are looked up while the teacher is signed in, since he is in both classes and sees
  // the posts of both parents.
  const int64_t teachers = newestOf(kTeacher);
  const int64_t wangs = newestOf(kParentWang);  // class 302: not parent_li's
  QKLGetFeedReq get;
  get.setFeedId(teachers);
  auto full = std::dynamic_pointer_cast<QKLGetFeedRsp>(circle_->answer("GetFeedReq", get.encode(), kTeacher).body);
  ASSERT_TRUE(full && full->feed()->commentList() && !full->feed()->commentList()->empty());
  // Kept for the last check, because the cases below delete the post it belongs to.
  const int64_t teachersComment = full->feed()->commentList()->front()->commentId();
  struct Case {
    int64_t user;
    int32_t type;
    int64_t id;
    int32_t code;
  };
  // The cases run in order on one circle and build on each other: parent_li's like has to come
  // before the teacher deletes the post, and the last case expects the post to be gone.
  const Case cases[] = {
      {kParentLi, 2, teachers, CircleService::kRefused},    // another's post
      {kParentLi, 0, wangs, CircleService::kRefused},       // a like outside his classes
      {kParentLi, 3, wangs, CircleService::kRefused},       // a collection outside them
      {kParentLi, 6, kTeacher, CircleService::kBadAction},  // another user's messages
      {kParentLi, 7, teachers, CircleService::kBadAction},
      {kParentLi, 0, 123456, CircleService::kNotFound},
      {kParentLi, 0, teachers, 0},
      {kParentLi, 6, kParentLi, 0},
      {kTeacher, 2, teachers, 0},
      {kTeacher, 0, teachers, CircleService::kNotFound},  // deleted now
  };
  // parent_li's comment reaches the teacher's counts.
  QKLPostCommentReq comment;
  comment.setFeedId(teachers);
  auto text = std::make_shared<QKLLinkText>();
  text->setText("谢谢老师");
  comment.setContent(text);
  EXPECT_EQ(circle_->answer("PostCommentReq", comment.encode(), kParentLi).code, 0);
  EXPECT_EQ(circle_->answer("PostCommentReq", comment.encode(), kParentWang).code, 0) << "class 302 sees the teacher's post";
  // The same request now names a post of class 302, so only the feed id differs between the
  // accepted and the refused comment.
  comment.setFeedId(wangs);
  EXPECT_EQ(circle_->answer("PostCommentReq", comment.encode(), kParentLi).code, CircleService::kRefused);
  EXPECT_NE(std::find(raised_.begin(), raised_.end(), std::pair<int64_t, std::string>{kTeacher, "feed.newMyFeed"}),
            raised_.end());
  for (const Case& c : cases) EXPECT_EQ(act(c.user, c.type, c.id), c.code) << c.user << " " << c.type << " " << c.id;
  // A comment goes only by its author's hand.
  get.setFeedId(newestOf(kParentLi));
  auto parents = std::dynamic_pointer_cast<QKLGetFeedRsp>(circle_->answer("GetFeedReq", get.encode(), kTeacher).body);
  ASSERT_TRUE(parents);
  for (const auto& comment : *parents->feed()->commentList()) {
    const int64_t author = comment->user()->userId();
    // For a comment by the teacher, the other user is parent_li, who wrote the post itself. Owning
    // the post does not let him delete another's comment either.
    const int64_t other = author == kTeacher ? kParentLi : kTeacher;
    EXPECT_EQ(act(other, 5, comment->commentId()), CircleService::kRefused);
    EXPECT_EQ(act(author, 5, comment->commentId()), 0);
  }
  EXPECT_EQ(act(kTeacher, 5, teachersComment), CircleService::kNotFound) << "its post is gone";
}

TEST_F(CircleModelTest, RefusedActionsAreUndoneAndTold) {
  signIn(kParentLi);
  auto model = makeModel();
  std::vector<std::string> told;
  model->failures().subscribeNext([&](const std::string& text) { told.push_back(text); });
  ASSERT_EQ(fetch(*model, false), "");
  // A post of the teacher that parent_li has not liked yet.
  std::shared_ptr<QKLFeed> feed;
  for (int64_t id : feedIds(*model)) {
    auto each = rowFeed(*model, id);
    if (!feed && each->user()->userId() == kTeacher && !each->isLiked()) feed = each;
  }
  ASSERT_TRUE(feed);
  const int64_t teachers = feed->feedId();
  // feed is the object the model lists and is changed in place below, so the numbers to compare
  // with have to be taken now.
  const int64_t likes = feed->likeCount();
  const size_t comments = feed->commentList()->size();
  // The model is not told, so its list still shows the post and the three actions below are sent
  // for a feed the circle no longer has.
  ASSERT_EQ(act(kTeacher, 2, teachers), 0);  // the author deletes it meanwhile

  // The rows changed the feed before asking, as they do.
  FeedProvdier::udpateFeed(feed, true);
  // Each action comes as a pair: first the change to the feed, then the request. The model only
  // asks, and takes the change back if the answer is an error.
  model->likeFeed(teachers, true);
  FeedProvdier::updateFeed(feed, true);
  model->collectFeed(teachers, true);
  FeedProvdier::udpateFeed(feed, std::string("好"), nullptr);
  // The comment passed is the one the line above has just appended. Unlike the like and the
  // collection it is not taken out again, so the list ends one longer than before.
  model->commentFeed(teachers, feed->commentList()->back(), nullptr);
  run();
  EXPECT_FALSE(feed->isLiked());
  EXPECT_EQ(feed->likeCount(), likes);
  EXPECT_FALSE(feed->isCollected());
  EXPECT_EQ(feed->commentList()->size(), comments + 1);
  EXPECT_EQ(feed->commentList()->back()->commentId(), -1) << "a failed comment shows as failed";
  // One text for each of the three failed requests, as the circle worded it.
  EXPECT_EQ(told, std::vector<std::string>(3, "动态已被删除"));

  // A refused comment deletion (another user's comment) puts the comment back where it was.
  std::shared_ptr<QKLFeed> own;
  std::shared_ptr<QKLComment> others;
  size_t at = 0;
  for (int64_t id : feedIds(*model)) {
    auto each = rowFeed(*model, id);
    for (size_t i = 0; !others && each->commentList() && i < each->commentList()->size(); ++i) {
      auto comment = (*each->commentList())[i];
      // The deleted post is skipped: a comment of it would be answered as not found, while this
      // part needs a refusal for a comment that still exists.
      if (comment->user()->userId() != kParentLi && id != teachers) {
        own = each;
        others = comment;
        at = i;
      }
    }
  }
  ASSERT_TRUE(others);
  FeedProvdier::udpateFeed(own, others);
  model->deleteComment(others->commentId());
  run();
  // Compares pointers at the old index, so the same object has to return to its place; appending
  // it at the end would fail unless it had been the last.
  EXPECT_EQ((*own->commentList())[at], others);
  EXPECT_EQ(told.size(), 4u);
}

TEST_F(CircleModelTest, OvertakenAndOtherUsersAnswersAreDropped) {
  auto model = makeModel();
  ASSERT_EQ(fetch(*model, false), "");
  const std::vector<int64_t> before = feedIds(*model);
  // Set after the first fetch, so the held answers are counted from the next request: 0 is the
  // older refresh, 1 the newer one, 2 the load before the switch of stores.
  hold_ = true;
  std::string first = "pending";
  model->setLoadMore(false);
  model->fetchFeedListWithActID(0).subscribe([](const bool&) {}, [](const qkl::Error&) {}, [&] { first.clear(); });
  // Posted between the two refreshes: answer 0 lacks it and answer 1 has it, so the two can be
  // told apart by their first feed.
  postAs(kParentLi, "新的一条");
  model->setLoadMore(false);
  model->fetchFeedListWithActID(0).subscribe([](const bool&) {}, [](const qkl::Error&) {});
  release(1);
  const std::vector<int64_t> after = feedIds(*model);
  // The size stays at ten, since the teacher's ten seeded posts already filled the first page. The
  // new post pushes the oldest one off it.
  EXPECT_EQ(after.size(), before.size());
  EXPECT_NE(after.front(), before.front());
  release(0);
  EXPECT_EQ(feedIds(*model), after) << "the older refresh came last and changed nothing";

  // A load for the teacher that ends after a switch to another user writes nothing.
  model->setLoadMore(false);
  model->fetchFeedListWithActID(0).subscribe([](const bool&) {}, [](const qkl::Error&) {});
  current_ = storeB_;
  release(2);
  EXPECT_EQ(feedIds(*model), after);
  EXPECT_FALSE(storeB_->getValue(ClassCircleViewModel::kCacheKey));
}

TEST_F(CircleModelTest, RowsOfUnreadCountsPlaceholdersAndDeletions) {
  auto model = makeModel();
  ASSERT_EQ(fetch(*model, false), "");
  struct Case {
    const char* value;
    bool row;
  };
  // The number at the start of the text decides: "3" and "12x" (read as 12) give the row, while
  // "0" and "abc" give none. The last case leaves the unread row in place, and the checks of
  // rows()[1] below count on it.
  for (const Case& c : {Case{"3", true}, Case{"0", false}, Case{"abc", false}, Case{"12x", true}}) {
    auto count = std::make_shared<VQCount>();
    count->setKey("feed.newMyFeed");
    count->setType(2);
    count->setValue(c.value);
    counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
    EXPECT_EQ(model->rows().front().kind == ClassCircleViewModel::Row::Kind::kUnread, c.row) << c.value;
  }
  {
    // A listed post changed in place (a like) leaves the listed posts' rows and their revision;
    // rows made anew have a new revision.
    const uint64_t revision = model->listRevision();
    const auto rowsBefore = model->rows();
    // The copied rows share their feeds with the model, so this changes the listed post itself
    // before the update is announced.
    auto liked = rowsBefore.back().feed;
    liked->setIsLiked(!liked->isLiked());
    feeds_->updateChannel().leadingTerminal().sendNext(liked);
    ASSERT_EQ(model->rows().size(), rowsBefore.size());
    EXPECT_EQ(model->rows().back().feed, liked);
    EXPECT_EQ(model->listRevision(), revision);
    model->reLayout();
    EXPECT_NE(model->listRevision(), revision);
  }

  // A post of the circle is the first feed row; an activity's gets none; a given-up one is failed.
  Post mine = makePost(0, "班级圈");
  Post activity = makePost(0, "活动");
  // makePost() has already announced the placeholder, before it was tied to the activity, so the
  // rows have to be laid out again for it to drop out.
  feeds_->setActID(7, activity.placeholder->uuid());
  model->reLayout();
  auto rows = model->rows();
  ASSERT_EQ(rows[1].feed, mine.placeholder);
  EXPECT_FALSE(rows[1].sendFailed);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const auto& row) { return row.feed == activity.placeholder; }), 0);
  // Replaces the circle as the one that answers, with more failures than the post task makes
  // tries. This answerer takes post requests only, so no fetch may follow in this test.
  answerPosts(100);
  posts_->enqueuePost(mine.head);
  run();
  model->reLayout();
  EXPECT_TRUE(model->rows()[1].sendFailed);

  // Deleting every listed feed leaves an empty cache, not the old list.
  for (int64_t id : feedIds(*model)) {
    auto feed = std::make_shared<QKLFeed>();
    // The feed sent carries nothing but an id, so the model has to find the listed post by it.
    // Placeholders have the id 0 and are passed over, which is why one is left for the last check.
    feed->setFeedId(id);
    if (id != 0) feeds_->deleteChannel().leadingTerminal().sendNext(feed);
  }
  auto cache = storeA_->getValue(ClassCircleViewModel::kCacheKey);
  // An empty cache is not the same as a missing one: the entry has to be there and hold no items.
  ASSERT_TRUE(cache);
  EXPECT_TRUE(cache->items().empty());
  EXPECT_FALSE(makeModel()->rows().empty()) << "the placeholder is still on its way";
}

// A stored post arriving is the first listed row, under the rows above the list; arriving again
// (an answer repeated after a restart) it is still listed once. The rows follow the list.
TEST_F(CircleModelTest, AStoredPostArrivingIsListedFirstAndOnce) {
  auto model = makeModel();
  ASSERT_EQ(fetch(*model, false), "");
  auto count = std::make_shared<VQCount>();
  count->setKey("feed.newMyFeed");
  count->setType(2);
  count->setValue("2");
  counts_.sendNext(std::make_shared<std::vector<std::shared_ptr<VQCount>>>(1, count));
  const std::vector<int64_t> listed = feedIds(*model);
  // A copy of a listed post with its own id and uuid, so that it counts as new although everything
  // else is equal.
  auto stored = std::make_shared<QKLFeed>(*model->rows().back().feed);
  stored->setFeedId(987654);
  stored->setUuid("arrived");
  for (int time = 0; time < 2; ++time) {
    SCOPED_TRACE(time);
    const uint64_t revision = model->listRevision();
    // The second round sends a copy, so a repeated arrival has to be recognised by what the feed
    // says and not by its pointer.
    feeds_->postChannel().followingTerminal().sendNext(time == 0 ? stored : std::make_shared<QKLFeed>(*stored));
    std::vector<int64_t> expected{987654};
    expected.insert(expected.end(), listed.begin(), listed.end());
    EXPECT_EQ(feedIds(*model), expected);
    EXPECT_EQ(model->rows().front().kind, ClassCircleViewModel::Row::Kind::kUnread);
    ASSERT_TRUE(model->fetchedFeeds());
    // The rule the page relies on: the rows are the head rows followed by the fetched feeds one to
    // one, so feed i is at row headRowCount() + i.
    ASSERT_EQ(model->rows().size(), model->headRowCount() + model->fetchedFeeds()->size());
    for (size_t i = 0; i < model->fetchedFeeds()->size(); ++i) {
      EXPECT_EQ(model->rows()[model->headRowCount() + i].feed, (*model->fetchedFeeds())[i]);
    }
    EXPECT_NE(model->listRevision(), revision);
  }
}

TEST_F(CircleModelTest, TheWriterQueuesUploadsThenThePost) {
  qkl::ClassCircleWriteViewModel writer(services());
  std::vector<std::filesystem::path> photos;
  for (int i = 0; i < 3; ++i) {
    auto jpeg = qkl::JpegScaler::encode(gradientImage(60 + i, 40), 0.9);
    ASSERT_TRUE(jpeg);
    photos.push_back(folder_ / ("p" + std::to_string(i) + ".jpg"));
    ASSERT_FALSE(qkl::writeFileAtomically(photos.back(), *jpeg));
  }
  // Put in the middle, so dropping it must neither end the loop over the photos nor change the
  // order of the others.
  photos.insert(photos.begin() + 1, folder_ / "missing.jpg");
  const auto outcome = writer.sendFeedContent("春游照片 http://www.example.com", photos, 0);
  ASSERT_TRUE(outcome.placeholder);
  EXPECT_EQ(outcome.unreadable, std::vector<std::filesystem::path>{folder_ / "missing.jpg"});
  const auto& urls = *outcome.placeholder->photoList();
  ASSERT_EQ(urls.size(), 3u);
  for (const auto& url : urls) EXPECT_EQ(url.rfind("file://" + (folder_ / "UploadImages").string(), 0), 0u) << url;
  ASSERT_TRUE(outcome.placeholder->content()->links());
  EXPECT_TRUE(feeds_->fake2ActMap().empty());
  ASSERT_EQ(feeds_->fakeFeedList().front(), outcome.placeholder);
  // The placeholder's uuid travels as the request's fake id, which links the row on the page with
  // its chain of tasks.
  auto chains = posts_->chainsWithFakeId(*outcome.placeholder->uuid());
  ASSERT_EQ(chains.size(), 1u);
  auto post = QKLCirclePostService::postTaskOfChain(chains.front());
  ASSERT_TRUE(post);
  std::vector<std::string> ids;
  // Walks the chain from its head up to the post task. The upload ids met on the way have to equal
  // the request's photo list, in the same order.
  for (auto task = chains.front(); task && task != post; task = task->linkedTask()) ids.push_back(task->taskID());
  EXPECT_EQ(*post->postRequest()->photoList(), ids);

  // Nothing to post: nothing queued.
  EXPECT_FALSE(writer.sendFeedContent(" \n\t", {folder_ / "missing.jpg"}, 0).placeholder);
  // An activity's post is mapped to it.
  auto forActivity = writer.sendFeedContent("活动", {}, 7);
  EXPECT_EQ(feeds_->actIDForFakeFeedID(forActivity.placeholder->uuid()), 7);
}

TEST(CircleWriterTextTest, LengthsAndBlankTexts) {
  EXPECT_EQ(qkl::utf16Length(std::string(2000, 'a')), 2000u);
  // Counts UTF-16 units, not bytes: these two characters take six bytes in UTF-8 but one unit
  // each.
  EXPECT_EQ(qkl::utf16Length("班级"), 2u);
  EXPECT_EQ(qkl::utf16Length("\xF0\x9F\x98\x80"), 2u);  // an emoji is a surrogate pair
  EXPECT_FALSE(qkl::hasPostText(" \n\t\r "));
  EXPECT_TRUE(qkl::hasPostText(" 好 "));
  // White space beyond ASCII: full-width (U+3000), no-break (U+00A0) and line separator (U+2028).
  EXPECT_FALSE(qkl::hasPostText("\xE3\x80\x80\xE3\x80\x80"));
  EXPECT_FALSE(qkl::hasPostText("\xC2\xA0 \xE2\x80\xA8\n"));
  // Two full-width spaces and then a real character (U+597D): one character that is not white
  // space is enough.
  EXPECT_TRUE(qkl::hasPostText("\xE3\x80\x80\xE5\xA5\xBD"));
  EXPECT_TRUE(qkl::hasPostText("\xFF")) << "a byte that is no character is not white space";
}

}  // namespace

namespace {

// Goes through feedForIndex(), so unlike favoriteList() it also counts posts still in progress.
std::vector<int64_t> albumIds(const qkl::QKLMyPostViewModel& album) {
  std::vector<int64_t> ids;
  for (size_t i = 0; i < album.feedListCount(); ++i) ids.push_back(album.feedForIndex(i)->feedId());
  return ids;
}

TEST_F(CircleModelTest, TheOwnAlbumTakesPostsAndCollectionsAnotherUsersChangesInPlaceOnly) {
  for (int i = 0; i < 12; ++i) postAs(kTeacher, "相册" + std::to_string(i));
  // Both albums are made from the same services. Only the user whose list is fetched below makes
  // one the signed-in teacher's own and the other a stranger's.
  auto own = qkl::QKLMyPostViewModel::create(services());
  auto other = qkl::QKLMyPostViewModel::create(services());
  auto fetchAlbum = [&](qkl::QKLMyPostViewModel& album, int64_t user, bool loadMore) {
    album.setLoadMore(loadMore);
    std::string failure = "pending";
    album.fetchUserRecordList(user).subscribe([](const auto&) {}, [&](const qkl::Error& e) { failure = errorMessage(e); },
                                             [&] { failure.clear(); });
    run();
    return failure;
  };
  ASSERT_EQ(fetchAlbum(*own, kTeacher, false), "");
  EXPECT_EQ(own->favoriteList().size(), 10u);
  EXPECT_EQ(own->hasMore(), true);
  ASSERT_EQ(fetchAlbum(*own, kTeacher, true), "");
  const size_t teacherPosts = own->favoriteList().size();
  EXPECT_GT(teacherPosts, 12u) << "the demo posts too";
  ASSERT_EQ(fetchAlbum(*other, kParentLi, false), "");
  ASSERT_FALSE(other->favoriteList().empty());
  const auto parentsPost = other->favoriteList().front();
  EXPECT_EQ(other->favoriteList().front()->user()->userId(), kParentLi);

  // A post in progress: first in the own album only, its height kept by its uuid.
  auto placeholder = FeedProvdier::createFeedWithContent(qkl::linkTextWithString("写作中"), {});
  feeds_->postChannel().leadingTerminal().sendNext(placeholder);
  // The placeholder counts in feedListCount() but not in favoriteList(), so in the own album the
  // two differ by one.
  ASSERT_EQ(own->feedListCount(), teacherPosts + 1);
  EXPECT_EQ(own->feedForIndex(0), placeholder);
  EXPECT_EQ(other->feedListCount(), other->favoriteList().size());
  // -1 means that no height has been kept yet.
  EXPECT_EQ(own->heightInCache(0), -1);
  own->cacheHeight(120, 0);
  own->cacheHeight(80, 1);
  EXPECT_EQ(own->heightInCache(0), 120);
  EXPECT_EQ(own->heightInCache(1), 80);

  // teacher_wang collects parent_li's post: the top of his own album, not of parent_li's.
  auto collected = std::make_shared<QKLFeed>(*parentsPost);
  collected->setIsCollected(true);
  collected->setCollectedCount(1);
  feeds_->updateChannel().leadingTerminal().sendNext(collected);
  EXPECT_EQ(own->favoriteList().front()->feedId(), parentsPost->feedId());
  const auto othersIds = albumIds(*other);
  EXPECT_EQ(std::count(othersIds.begin(), othersIds.end(), parentsPost->feedId()), 1) << "not inserted into another's album";
  EXPECT_TRUE(other->favoriteList().front()->isCollected()) << "changed in place";
  // Un-collecting removes it from the own album only; his own post stays un-collected.
  auto uncollected = std::make_shared<QKLFeed>(*collected);
  // In the teacher's album this post stood only as a collection, so it leaves. The update for his
  // own post further down says the same and must not remove it, as he is its author.
  uncollected->setIsCollected(false);
  feeds_->updateChannel().leadingTerminal().sendNext(uncollected);
  const auto ids = albumIds(*own);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), parentsPost->feedId()), 0);
  ASSERT_FALSE(other->favoriteList().empty()) << "kept in another's album";
  EXPECT_EQ(other->favoriteList().front()->feedId(), parentsPost->feedId());
  auto ownPost = std::make_shared<QKLFeed>(*own->favoriteList().front());
  ownPost->setIsCollected(false);
  feeds_->updateChannel().leadingTerminal().sendNext(ownPost);
  ASSERT_FALSE(own->favoriteList().empty());
  EXPECT_EQ(own->favoriteList().front()->feedId(), ownPost->feedId());
  // A deletion leaves both.
  feeds_->deleteChannel().leadingTerminal().sendNext(ownPost);
  // The collection added one and its removal took it away again, so only the deletion counts
  // against the number noted above.
  EXPECT_EQ(own->favoriteList().size(), teacherPosts - 1);

  // A refresh starts again from the first page, its heights gone.
  ASSERT_EQ(fetchAlbum(*own, kTeacher, false), "");
  EXPECT_EQ(own->favoriteList().size(), 10u);
  EXPECT_EQ(own->heightInCache(1), -1);
}

TEST(MyPostRowsTest, DaysRecordedGridsAndTimes) {
  struct Days {
    int64_t sinceJoin;
    const char* text;
  } days[] = {{0, "1"}, {-86400 * 3, "1"}, {86399, "1"}, {86400, "2"}, {2 * 86400 + 3600, "3"}};
  // The text is the number of whole days since joining plus one, and at least 1: 86399 seconds is
  // still day 1, 86400 starts day 2, and 2 * 86400 + 3600 gives 3. A time before joining also
  // shows 1.
  for (const Days& d : days) {
    // joinTime is what the demo server sends; "now" moves around it.
    constexpr int64_t join = 1700000000;
    auto reply = std::make_shared<QKLGetFavoriteListRsp>();
    qkl::CircleServices services;
    // Only send is filled in, so making and fetching an album has to work with the other services
    // unset. The answer comes at once, so no run loop is needed.
    services.send = [reply](std::shared_ptr<qkl::ProtocolStruct>) {
      reply->setFeedList(std::make_shared<std::vector<std::shared_ptr<QKLFeed>>>());
      reply->setJoinTime(join);
      return QKLResponseSignal::just(reply);
    };
    auto album = qkl::QKLMyPostViewModel::create(services);
    album->fetchUserRecordList(1).subscribeNext([](const auto&) {});
    EXPECT_EQ(album->joinTime(), join);
    EXPECT_EQ(album->userJoinToday(join + d.sinceJoin), d.text) << d.sinceJoin;
  }
  // Photo grids on a screen 375 wide: content 281, three columns of 89 (three and two gaps fit).
  struct GridCase {
    int count;
    int columns;
    double width;
    double height;
    // Height of all rows with the gaps between them: five photos in three columns make two rows, 2
    // * 89 + 6 = 184, and nine make three, 3 * 89 + 2 * 6 = 279.
    double area;
  } grids[] = {{0, 0, 0, 0, 0},      {1, 1, 140, 100, 100},      {2, 2, 100, 100, 100}, {4, 2, 100, 100, 206},
               {3, 3, 89, 89, 89}, {5, 3, 89, 89, 184}, {9, 3, 89, 89, 279}};
  const double content = qkl::mypost::contentWidth(375);
  EXPECT_EQ(content, 281);
  for (const GridCase& c : grids) {
    // Three columns share what two gaps of 6 leave: (281 - 12) / 3 is 89.67, cut down to 89. One
    // photo has a box of its own, 140 by 100, and two or four use squares of 100 in two columns.
    const auto g = qkl::mypost::grid(c.count, content);
    EXPECT_EQ(g.columns, c.columns) << c.count;
    EXPECT_EQ(g.width, c.width) << c.count;
    EXPECT_EQ(g.height, c.height) << c.count;
    EXPECT_EQ(g.areaHeight(), c.area) << c.count;
    EXPECT_LE(g.columns * g.width + (g.columns - 1) * qkl::mypost::kGap, std::max(content, 140.0)) << c.count;
    // The row is the text, the photo area and a fixed 18: with three photos 20 + 89 + 18 = 127.
    EXPECT_EQ(qkl::mypost::normalRowHeight(20, c.count, content), 20 + c.area + 18) << c.count;
  }
  EXPECT_EQ(qkl::mypost::shareRowHeight(0, false), 62);
  EXPECT_EQ(qkl::mypost::shareRowHeight(17, true), 17 + 68);
  // Times: today's posts by the time of day (the same day of another year is not today).
  const qkl::DateFormatters formatters("zh_CN", "Asia/Shanghai");
  const auto now = qkl::Clock::TimePoint(std::chrono::seconds(1765872000));  // 2025-12-16 16:00 in Shanghai
  const auto morning = now - std::chrono::hours(6);
  // 365 days back is 16 December 2024, the same month and day as now, so a check that ignored the
  // year would wrongly show a time of day.
  const auto lastYear = now - std::chrono::hours(24 * 365);
  const auto march = qkl::Clock::TimePoint(std::chrono::seconds(1741219200));  // 2025-03-06 08:00
  EXPECT_EQ(qkl::mypost::timeText(morning, now, false, formatters), "10:00");
  EXPECT_EQ(qkl::mypost::timeText(lastYear, now, false, formatters), "12月16日");
  EXPECT_EQ(qkl::mypost::timeText(march, now, false, formatters), "3月6日");
  // The flag asks for two digits in month and day: 03月06日 instead of 3月6日.
  EXPECT_EQ(qkl::mypost::timeText(march, now, true, formatters), "03月06日");
}

}  // namespace
