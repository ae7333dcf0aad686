// The news list's view model against the development server's news service, with the replies
// held so that each test chooses when they arrive: which request each list sends, paging,
// collecting from a row and from elsewhere, and overlapping loads.

#include <gtest/gtest.h>

#include <functional>

#include "NewsTestServer.h"
#include "news/QKLNewsListCellHeight.h"
#include "news/QKLNewsListViewModel.h"
#include "platform/FixedTextMeasurer.h"
#include "news/QKLNewsManager.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/news/NewsTypes.h"

namespace qkl::testing {
namespace {


// Drives list view models through requests whose replies the server holds until a test releases or
// fails them. A test builds a model with list(), starts a load with load(), inspects the request
// the server received, then answers it and compares the rows, hasMore, the error and the status
// texts. Models built in one test share a server and a hub, so a collect made through one model
// can change the rows of another. The last part checks the row height cache by itself, without a
// server.
class NewsListTest : public ::testing::Test {
 protected:
  // Signs the user in on the server and gives the model the same identity through loginUser, so
  // that both sides agree on who is asking. The id is captured by value and stays fixed for the
  // model's life.
  NewsServices services(int64_t userId) {
    server_.signInAs(userId);
    NewsServices s;
    s.sender = server_.sender();
    s.loginUser = [userId] {
      auto user = std::make_shared<QKLUserInfo>();
      user->setUserId(userId);
      // The visitor gets role 7 and any other user role 1; the first test shows that a visitor and
      // a teacher get different lists for category 0.
      user->setRole(userId == kVisitor ? 7 : 1);
      return user;
    };
    s.hub = hub_;
    // The prefix keeps the outcome next to its text, so one comparison checks both, as in
    // "ok:取消收藏成功".
    s.status = [this](bool success, const std::string& text) { statuses_.push_back((success ? "ok:" : "error:") + text); };
    return s;
  }

  std::unique_ptr<QKLNewsListViewModel> list(int64_t userId, int64_t categoryId, bool collected = false) {
    auto model = std::make_unique<QKLNewsListViewModel>(services(userId));
    model->setCategoryId(categoryId);
    model->setIsCollectList(collected);
    return model;
  }

  // Subscribes one load and records how it ended: "rows", "completed" or the error's code.
  std::shared_ptr<std::vector<std::string>> load(QKLNewsListViewModel& model, bool more) {
    // Shared, because the callbacks stay subscribed in loads_ after this method returns and may
    // write to the vector much later, when the test answers.
    auto ends = std::make_shared<std::vector<std::string>>();
    // Must come before getNewsList(): a load takes its mode when it starts, and a later change of
    // the flag does not reach it.
    model.setLoadMore(more);
    loads_ += model.getNewsList().subscribe([ends](const auto&) { ends->push_back("rows"); },
                                            [ends](const Error& e) { ends->push_back(std::to_string(e.code)); },
                                            [ends] { ends->push_back("completed"); });
    return ends;
  }

  static std::vector<int64_t> ids(const QKLNewsListViewModel& model) {
    std::vector<int64_t> out;
    for (const auto& news : model.newsList()) out.push_back(news->newsId());
    return out;
  }

  HeldNewsServer server_;
  std::shared_ptr<QKLNewsManager> hub_ = std::make_shared<QKLNewsManager>();
  std::vector<std::string> statuses_;
  // Declared last and so destroyed first, while statuses_, hub_ and server_ still exist.
  ScopedDisposable loads_;
};

// The user, the category and the collected flag together pick the request. A visitor in category 0
// gets the top ten, but a teacher in the same category gets an ordinary page with action type 1,
// and the collected list asks with type 2.
TEST_F(NewsListTest, EachListSendsItsRequest) {
  struct Case {
    int64_t user;
    int64_t category;
    bool collected;
    bool topTen;
    // Compared only for page requests; the 0 in the top ten case is never read.
    int16_t actionType;
  };
  for (const Case& c : {Case{kVisitor, 0, false, true, 0}, Case{kVisitor, 2, false, false, 1},
                        Case{kVisitor, 0, true, false, 2}, Case{kTeacher, 0, false, false, 1}}) {
    auto model = list(c.user, c.category, c.collected);
    EXPECT_EQ(model->needShowTableHeaderView(), c.topTen);
    // The reply is held, so the request can be examined before answerAll() lets the rows in.
    load(*model, false);
    if (c.topTen) {
      EXPECT_NE(server_.last<QKLGetNewsTop10Req>(), nullptr);
    } else {
      auto page = server_.last<QKLGetNewsListPageReq>();
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->actionType(), c.actionType);
      // Category 0 must be sent explicitly and not left out as a default; the collected list and
      // the teacher's list both send it.
      EXPECT_TRUE(page->categoryIdIsSet());
      EXPECT_EQ(page->categoryId(), c.category);
      // A first page carries no cursor.
      EXPECT_FALSE(page->context());
    }
    server_.answerAll();
    ASSERT_TRUE(model->hasMore().value().has_value());
    if (c.topTen) {
      EXPECT_EQ(model->newsList().size(), 10u);
      // The top ten is complete in one reply, so hasMore is set to false and not left unset.
      EXPECT_FALSE(*model->hasMore().value());
    }
  }
}

// Category 1 holds 25 articles, so the three loads bring the list to 10, 20 and 25 rows. The ids
// must run from 1 to 25, which shows that pages are appended without gaps, repeats or reordering.
TEST_F(NewsListTest, PagesToTheEndInServerOrder) {
  auto model = list(kTeacher, 1);
  std::vector<std::optional<bool>> redraws;
  loads_ += model->hasMore().changes().subscribeNext([&](const std::optional<bool>& v) { redraws.push_back(v); });
  load(*model, false);
  server_.answer();
  EXPECT_EQ(ids(*model).size(), 10u);
  load(*model, true);
  EXPECT_TRUE(server_.last<QKLGetNewsListPageReq>()->context());
  server_.answer();
  load(*model, true);
  server_.answer();
  const std::vector<int64_t> all = ids(*model);
  ASSERT_EQ(all.size(), 25u);
  for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], static_cast<int64_t>(i + 1));
  // One value per page: more after 10, more after 20, none after 25. The second true must be sent
  // although nothing changed in it, since new rows arrived. The unset value from before the first
  // load is not replayed to the subscriber.
  EXPECT_EQ(redraws, (std::vector<std::optional<bool>>{true, true, false}));
}

TEST_F(NewsListTest, RefreshDuringLoadMoreLeavesOneFirstPage) {
  auto model = list(kTeacher, 1);
  load(*model, false);
  server_.answer();
  auto more = load(*model, true);
  auto refresh = load(*model, false);
  // The load-more was cancelled and ended; its reply never lands.
  EXPECT_EQ(*more, std::vector<std::string>{"completed"});
  // Cancelling ends the client's subscription, but the server still holds both requests: the
  // load-more at 0 and the refresh at 1.
  EXPECT_EQ(server_.pendingCount(), 2u);
  // False means nobody was waiting for this reply. Taking it out moves the refresh to position 0,
  // which is why the next line answers 0 again.
  EXPECT_FALSE(server_.answer(0));
  server_.answer(0);
  // Ten rows starting at id 1: the refresh replaced the first page, and the cancelled page added
  // nothing.
  EXPECT_EQ(ids(*model).size(), 10u);
  EXPECT_EQ(ids(*model).front(), 1);
  EXPECT_EQ(*refresh, (std::vector<std::string>{"rows", "completed"}));
}

TEST_F(NewsListTest, LoadMoreKeepsTheModeItStartedWith) {
  // The reply of a load-more appends even when a later caller flipped the flag meanwhile.
  auto model = list(kTeacher, 1);
  load(*model, false);
  server_.answer();
  load(*model, true);
  // Flipped while the reply is held. If the mode were read on arrival, the second page would
  // replace the first and leave 10 rows, not 20.
  model->setLoadMore(false);
  server_.answer();
  EXPECT_EQ(ids(*model).size(), 20u);
}

TEST_F(NewsListTest, FailedLoadKeepsRowsAndReportsTheError) {
  auto model = list(kTeacher, 1);
  load(*model, false);
  server_.answer();
  std::vector<int64_t> codes;
  // The error property is optional, so changes that carry no error are skipped.
  loads_ += model->error().changes().subscribeNext([&](const std::optional<Error>& e) { if (e) codes.push_back(e->code); });
  auto more = load(*model, true);
  server_.fail(0, Error{kURLErrorDomain, -1001, "timeout", {}});
  EXPECT_EQ(*more, std::vector<std::string>{"-1001"});
  EXPECT_EQ(codes, std::vector<int64_t>{-1001});
  EXPECT_EQ(ids(*model).size(), 10u);
  // It can be asked again, with the cursor of the last page that arrived.
  load(*model, true);
  // The failed load must neither advance nor clear the cursor. Ten rows have arrived, so the retry
  // sends "10" again.
  EXPECT_EQ(*server_.last<QKLGetNewsListPageReq>()->context()->member(), "10");
}

// Both models share the hub. Uncollecting article 5 from the category list must take it out of the
// collected list, while the category list keeps the row and only its flag changes.
TEST_F(NewsListTest, UncollectFromARowLeavesOnlyTheCollectedList) {
  auto collected = list(kVisitor, 0, true);
  auto category = list(kVisitor, 1);
  load(*collected, false);
  load(*category, false);
  server_.answerAll();
  EXPECT_EQ(ids(*collected), (std::vector<int64_t>{5, 2}));
  std::shared_ptr<QKLNews> row;
  for (const auto& news : category->newsList()) {
    if (news->newsId() == 5) row = news;
  }
  ASSERT_TRUE(row && row->isCollected());
  bool done = false;
  loads_ += category->collect(false, row).subscribe([](const bool&) {}, [](const Error&) {}, [&] { done = true; });
  // The flag flips before the server has answered, so the row shows the new state at once.
  EXPECT_FALSE(row->isCollected());
  server_.answer();
  EXPECT_TRUE(done);
  // The collected list goes from {5, 2} to {2} without a new load.
  EXPECT_EQ(ids(*collected), std::vector<int64_t>{2});
  const std::vector<int64_t> left = ids(*category);
  EXPECT_NE(std::find(left.begin(), left.end(), 5), left.end());
  EXPECT_FALSE(row->isCollected());
  EXPECT_EQ(statuses_, std::vector<std::string>{"ok:取消收藏成功"});
}

TEST_F(NewsListTest, FailedCollectPutsTheFlagBack) {
  auto model = list(kVisitor, 2);
  load(*model, false);
  server_.answer();
  std::shared_ptr<QKLNews> row = model->newsList().front();
  ASSERT_FALSE(row->isCollected());
  int redraws = 0;
  // Subscribed after the first page arrived, so the value sent by that load is not counted.
  loads_ += model->hasMore().changes().subscribeNext([&](const auto&) { ++redraws; });
  loads_ += model->collect(true, row).subscribe([](const bool&) {}, [](const Error&) {}, [] {});
  EXPECT_TRUE(row->isCollected());
  server_.fail(0, Error{kAppErrorDomain, 500, "收藏失败", {}});
  EXPECT_FALSE(row->isCollected());
  // The flip and its undoing together cause exactly one redraw.
  EXPECT_EQ(redraws, 1);
  ASSERT_EQ(statuses_.size(), 1u);
  // A prefix test: rfind from position 0 can match only at the start. The message after it is left
  // open.
  EXPECT_EQ(statuses_[0].rfind("error:", 0), 0u);
}

TEST_F(NewsListTest, HubValueBeforeTheFirstLoadLeavesHasMoreUnset) {
  auto model = list(kVisitor, 0, true);
  load(*model, false);
  auto news = std::make_shared<QKLNews>();
  news->setNewsId(2);
  news->setIsCollected(false);
  // Sent while the first load is still held. The list has no rows to remove, and setting hasMore
  // here would claim that a page had arrived.
  hub_->newsCollect().sendNext(news);
  EXPECT_FALSE(model->hasMore().value().has_value());
  server_.answer();
  // The hub value never went to the server, so its reply still contains article 2.
  EXPECT_EQ(ids(*model), (std::vector<int64_t>{5, 2}));
  // This object was never in the list, so the row to remove has to be found by news id and not by
  // pointer.
  hub_->newsCollect().sendNext(news);
  EXPECT_EQ(ids(*model), std::vector<int64_t>{5});
}

}  // namespace
}  // namespace qkl::testing

namespace qkl::testing {
namespace {

// A table measures every row on reload; the list screen keeps what it measured.
TEST(NewsListHeightsTest, KeptPerArticleAndWidthUntilItsTextsChange) {
  FixedTextMeasurer measurer;
  QKLNewsListHeights heights;
  auto news = std::make_shared<QKLNews>();
  news->setNewsId(7);
  news->setTitle(std::string("如何培养阅读习惯"));
  news->setSummary(std::string("每天十分钟，和孩子一起读一本书。"));
  news->setType(0);
  const double first = heights.heightWithNews(*news, 375, &measurer);
  EXPECT_EQ(first, QKLNewsListCellHeight::heightWithNews(*news, 375, &measurer));
  EXPECT_EQ(heights.heightWithNews(*news, 375, &measurer), first);
  // Two calls with the same article and width count as one measurement. The direct
  // QKLNewsListCellHeight call does not go through the cache and adds nothing.
  EXPECT_EQ(heights.measured(), 1u) << "a reload measures nothing again";

  struct Change {
    const char* what;
    std::function<void(QKLNews&)> apply;
    double width;
  };
  // The changes pile up on one article: the long summary is still there when the vote mark and the
  // new title are applied. The id stays 7 throughout, so the id alone cannot decide whether a kept
  // height still holds.
  const Change changes[] = {
      {"another width", [](QKLNews&) {}, 320},
      {"a longer summary", [](QKLNews& n) { n.setSummary(std::string(200, 'x')); }, 375},
      {"a vote mark", [](QKLNews& n) { n.setType(1); }, 375},
      {"a new title", [](QKLNews& n) { n.setTitle(std::string("期末复习的五个方法，家长会上老师最想说的话")); }, 375},
  };
  size_t measured = heights.measured();
  for (const Change& change : changes) {
    SCOPED_TRACE(change.what);
    change.apply(*news);
    // Comparing with a fresh calculation catches a stale height. This call also has to run before
    // measured() is read below.
    EXPECT_EQ(heights.heightWithNews(*news, change.width, &measurer),
              QKLNewsListCellHeight::heightWithNews(*news, change.width, &measurer));
    // Each change costs exactly one more measurement, so the count runs from 1 to 5.
    EXPECT_EQ(heights.measured(), ++measured);
  }
}

}  // namespace
}  // namespace qkl::testing
