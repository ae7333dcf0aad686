// The article, all-comments, comment-list and ask-the-editor view models against the development
// server's news service, with replies held so that each test chooses when they arrive: the
// detail, posting, collecting with its failure, paging both comment lists, likes and deletions
// followed in both lists, and the row heights.

#include <gtest/gtest.h>

#include "NewsTestServer.h"
#include "foundation/ErrorReason.h"
#include "news/QKLNewsCommentViewModel.h"
#include "news/QKLNewsManager.h"
#include "news/QKLNewsViewModel.h"
#include "platform/TextMeasurer.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/news/NewsTypes.h"

namespace qkl::testing {
namespace {


// The same code and text are used to fail requests and to check what the user sees. The status
// below is built with the app's own errorMessage, so it follows any change in wording; it must
// stay after kOffline, which it reads while being initialised.
const Error kOffline{kAppErrorDomain, -1001, "网络不给力", {}};
const std::string kOfflineStatus = "error:" + errorMessage(kOffline);

// Connects the view models to the held server and records what they show: status lines, alerts and
// signal events. A model's call leaves a request waiting, and nothing arrives until the test
// answers or fails it.
class ArticleTest : public ::testing::Test {
 protected:
  NewsServices services(int64_t userId) {
    // The server has one signed-in user, so the latest call decides who all later answers are for.
    // Models made for two users in one test would both be answered as the second.
    server_.signInAs(userId);
    NewsServices s;
    s.sender = server_.sender();
    s.loginUser = [userId] {
      auto user = std::make_shared<QKLUserInfo>();
      user->setUserId(userId);
      user->setRole(1);
      return user;
    };
    s.hub = hub_;
    s.status = [this](bool success, const std::string& text) { statuses_.push_back((success ? "ok:" : "error:") + text); };
    // Answers within the call itself, so a deletion has gone on or been dropped by the time
    // deleteComment returns. Index 0 is the cancel button, 1 the confirm button. Fewer than two
    // buttons would throw.
    s.alert = [this](const std::string& message, const std::vector<std::string>& buttons, std::function<void(size_t)> chosen) {
      alerts_.push_back(message + "|" + buttons.at(0) + "|" + buttons.at(1));
      chosen(alertAnswer_);
    };
    return s;
  }

  // Holds just the id, as a list row might; anything else seen later came from a reply or was set
  // by the test.
  static std::shared_ptr<QKLNews> article(int64_t id) {
    auto news = std::make_shared<QKLNews>();
    news->setNewsId(id);
    return news;
  }

  // Subscribes and notes each event as text: "next", "completed", or the error code, such as
  // "-1001". The list is shared with the callbacks, so it keeps filling while the test answers
  // requests, and the subscription lasts until the fixture ends.
  template <class T>
  std::shared_ptr<std::vector<std::string>> run(const Signal<T>& signal) {
    auto ends = std::make_shared<std::vector<std::string>>();
    subscriptions_ += signal.subscribe([ends](const T&) { ends->push_back("next"); },
                                       [ends](const Error& e) { ends->push_back(std::to_string(e.code)); },
                                       [ends] { ends->push_back("completed"); });
    return ends;
  }

  // The flag has to be set before the request is made: it chooses between the first page and the
  // one after the last cursor.
  std::shared_ptr<std::vector<std::string>> load(QKLNewsCommentViewModel& model, bool more) {
    model.setLoadMore(more);
    return run(model.getCommentList());
  }

  // Gives an empty result both before the first load and for an empty list; tests that care about
  // the difference look at commentList() itself.
  static std::vector<int64_t> ids(const QKLNewsCommentViewModel& model) {
    std::vector<int64_t> out;
    if (model.commentList()) {
      for (const auto& c : *model.commentList()) out.push_back(c->commentId());
    }
    return out;
  }

  HeldNewsServer server_;
  std::shared_ptr<QKLNewsManager> hub_ = std::make_shared<QKLNewsManager>();
  std::vector<std::string> statuses_;
  std::vector<std::string> alerts_;
  size_t alertAnswer_ = 1;
  // Declared last and so destroyed first: subscriptions end before the server and the hub they
  // lead to.
  ScopedDisposable subscriptions_;
};

TEST_F(ArticleTest, DetailReplacesTheRecordAndAGoneArticleFails) {
  QKLNewsViewModel model(services(kTeacher), article(1));
  auto ends = run(model.getNews());
  server_.answer();
  EXPECT_EQ(*ends, (std::vector<std::string>{"next", "completed"}));
  // The model was given a record with no title, so this text shows that the reply's record took
  // its place.
  EXPECT_EQ(model.news()->title().value_or(""), "家庭教育第1讲：如何与孩子沟通");
  EXPECT_TRUE(model.news()->isCollected());
  EXPECT_EQ(QKLNewsViewModel::pageAddress(model.news()).rfind("https://", 0), 0u);

  // The service fails this article with code 10341, the same number as its id, and run records it
  // as text.
  QKLNewsViewModel gone(services(kTeacher), article(10341));
  auto failed = run(gone.getNews());
  server_.answer();
  EXPECT_EQ(*failed, std::vector<std::string>{"10341"});
}

TEST_F(ArticleTest, OnlyWebAddressesOpenAsThePage) {
  for (const auto& [url, opens] : std::vector<std::pair<std::string, bool>>{
           {"https://a.example/n.html", true}, {"http://a.example/n", true}, {"file:///etc/passwd", false},
           {"javascript:alert(1)", false}, {"qkl://news?newsId=1", false}, {"", false}}) {
    auto news = article(1);
    news->setH5Url(url);
    // A refused address comes back as an empty string, so callers have one value to test for.
    EXPECT_EQ(QKLNewsViewModel::pageAddress(news), opens ? url : "") << url;
  }
}

TEST_F(ArticleTest, PostedCommentIsAnnouncedBeforeItArrives) {
  QKLNewsViewModel model(services(kTeacher), article(1));
  std::vector<std::string> order;
  // Subscribed before the post, so that both events land in one list and their order can be
  // compared.
  subscriptions_ += hub_->postComment().signal().subscribeNext([&](const std::string& s) { order.push_back(s); });
  subscriptions_ += model.postComment("  写得好  ", true).subscribeNext([&](const std::shared_ptr<QKLNewsCommentDetail>& c) {
    order.push_back(c->content().value_or(""));
  });
  auto sent = server_.last<QKLPostWriteCommentReq>();
  ASSERT_NE(sent, nullptr);
  // The text goes out with its spaces; neither the model nor the service trims it.
  EXPECT_EQ(sent->comment().value_or(""), "  写得好  ");
  EXPECT_TRUE(sent->isShared());
  server_.answer();
  EXPECT_EQ(order, (std::vector<std::string>{"post comment", "  写得好  "}));
  // The first posted comment gets id 1000 and stands at the front of the service's list.
  EXPECT_EQ(server_.service().commentIds(1).front(), 1000);
}

TEST_F(ArticleTest, CollectSetsTheFlagAtOnceAndAFailurePutsItBack) {
  // allList picks the all-comments model, which words its success messages differently. flag is
  // the state asked for, and fails decides whether the request is answered or refused.
  struct Case {
    bool allList;
    bool flag;
    bool fails;
    std::string status;
  };
  for (const Case& c : {Case{false, true, false, "ok:已收藏"}, Case{false, false, false, "ok:已取消"},
                        Case{true, true, false, "ok:收藏成功"}, Case{true, false, false, "ok:取消收藏成功"},
                        Case{false, true, true, kOfflineStatus}, Case{true, false, true, kOfflineStatus}}) {
    statuses_.clear();
    auto news = article(2);
    // Starts from the opposite state, so that both the change and its undoing are visible.
    news->setIsCollected(!c.flag);
    std::unique_ptr<QKLNewsViewModel> model = c.allList ? std::make_unique<QKLCommentViewModel>(services(kTeacher), news)
                                                        : std::make_unique<QKLNewsViewModel>(services(kTeacher), news);
    std::vector<bool> announced;
    ScopedDisposable hub(hub_->newsCollect().signal().subscribeNext(
        [&](const std::shared_ptr<QKLNews>& n) { announced.push_back(n->isCollected()); }));
    auto ends = run(model->collect(c.flag));
    // Checked while the request is still held: the flag changes without waiting for the server.
    EXPECT_EQ(news->isCollected(), c.flag);
    // Action 4 collects an article and 5 takes it back.
    EXPECT_EQ(server_.last<QKLPostNewsActionReq>()->actionType(), c.flag ? 4 : 5);
    if (c.fails) {
      server_.fail(0, kOffline);
      EXPECT_EQ(news->isCollected(), !c.flag);
      // Other screens hear of the change after success alone, so a failure has nothing to retract
      // there.
      EXPECT_TRUE(announced.empty());
    } else {
      server_.answer();
      EXPECT_EQ(announced, std::vector<bool>{c.flag});
      EXPECT_EQ(ends->back(), "completed");
    }
    EXPECT_EQ(statuses_, std::vector<std::string>{c.status});
  }
}

TEST_F(ArticleTest, QuestionIsSentAsItStandsAndRefusedWhenBlank) {
  QKLNewsFeedbackViewModel model(services(kParent));
  auto ends = run(model.postQuestion("   "));
  // Answering needs a held request, so this also shows that the blank question was sent: the
  // refusal with 3302 is the service's, not a check in the model.
  server_.answer();
  EXPECT_EQ(*ends, std::vector<std::string>{"3302"});
  ends = run(model.postQuestion("孩子沉迷手机怎么办？"));
  server_.answer();
  EXPECT_EQ(ends->back(), "completed");
  EXPECT_EQ(server_.service().questions().back().second, "孩子沉迷手机怎么办？");
}

// Article 1 has 14 comments. Newest first, the pages hold ids 14 to 5 and then 4 to 1, which makes
// 10 rows and then 14. The model's list type 0 asks the service for type 1, and type 1 asks for
// type 2.
TEST_F(ArticleTest, CommentListsPageNewestAndHot) {
  QKLNewsCommentViewModel newest(services(kTeacher), article(1), 0);
  QKLNewsCommentViewModel hot(services(kTeacher), article(1), 1);
  EXPECT_FALSE(newest.commentList());
  load(newest, false);
  EXPECT_EQ(server_.last<QKLGetNewsCommentListReq>()->actType(), 1);
  server_.answer();
  EXPECT_EQ(ids(newest).front(), 14);
  EXPECT_EQ(ids(newest).size(), 10u);
  EXPECT_EQ(newest.hasMore().value(), std::optional<bool>(true));
  load(newest, true);
  // The second page carries the cursor from the first reply; without it the service would have no
  // place to go on from.
  EXPECT_TRUE(server_.last<QKLGetNewsCommentListReq>()->context());
  server_.answer();
  EXPECT_EQ(ids(newest).size(), 14u);
  EXPECT_EQ(ids(newest).back(), 1);
  EXPECT_EQ(newest.hasMore().value(), std::optional<bool>(false));

  load(hot, false);
  EXPECT_EQ(server_.last<QKLGetNewsCommentListReq>()->actType(), 2);
  server_.answer();
  ASSERT_FALSE(ids(hot).empty());
  // Neighbours may be equal, as two comments can have the same number of likes.
  for (size_t i = 1; i < hot.commentList()->size(); ++i) {
    EXPECT_GE((*hot.commentList())[i - 1]->praiseCount(), (*hot.commentList())[i]->praiseCount());
  }

  QKLNewsCommentViewModel none(services(kTeacher), article(3), 0);
  load(none, false);
  server_.answer();
  // A loaded list without rows exists and is empty, unlike the missing list before the first load.
  EXPECT_TRUE(none.commentList() && none.isEmpty());
  EXPECT_EQ(none.hasMore().value(), std::optional<bool>(false));
}

TEST_F(ArticleTest, RefreshDuringLoadMoreLeavesOneFirstPageAndAFailedPageKeepsTheList) {
  QKLNewsCommentViewModel model(services(kTeacher), article(1), 0);
  load(model, false);
  server_.answer();
  auto more = load(model, true);
  auto refresh = load(model, false);
  // The refresh ends the running load-more without a value or an error, so whoever waits for it is
  // released.
  EXPECT_EQ(*more, std::vector<std::string>{"completed"});
  // The cancelled request is still held and comes first. Taking it out moves the refresh to index
  // 0, which is why the next line uses the same index.
  EXPECT_FALSE(server_.answer(0));
  server_.answer(0);
  // Ten rows, not 14 or 20: the refresh replaced the list and the abandoned page added nothing.
  EXPECT_EQ(ids(model).size(), 10u);
  EXPECT_EQ(*refresh, (std::vector<std::string>{"next", "completed"}));

  auto failed = load(model, true);
  server_.fail(0, kOffline);
  EXPECT_EQ(*failed, std::vector<std::string>{"-1001"});
  EXPECT_EQ(ids(model).size(), 10u);
  ASSERT_TRUE(model.error().value());
  // The same page can be asked again, from the cursor of the last good reply.
  load(model, true);
  server_.answer();
  // The retry brings the missing 4 rows, once. Had the failure moved the cursor, they would be
  // skipped.
  EXPECT_EQ(ids(model).size(), 14u);
  EXPECT_FALSE(model.error().value());
}

TEST_F(ArticleTest, LikesAreFollowedInBothListsAndNeverCountBelowZero) {
  QKLNewsCommentViewModel newest(services(kParent), article(1), 0);
  QKLNewsCommentViewModel hot(services(kParent), article(1), 1);
  load(newest, false);
  load(hot, false);
  // Both first pages have to be in before a like can be followed in either list.
  server_.answerAll();
  // Comment 13 is liked by the parent (a like of comment index 12, 12 % 3 == 0) and is hot.
  auto find = [](const QKLNewsCommentViewModel& m, int64_t id) {
    for (const auto& c : *m.commentList()) {
      if (c->commentId() == id) return c;
    }
    return std::shared_ptr<QKLNewsCommentDetail>();
  };
  auto inNewest = find(newest, 13);
  auto inHot = find(hot, 13);
  ASSERT_TRUE(inNewest && inHot);
  // Makes sure the unlike below is a real change for this user.
  ASSERT_TRUE(inNewest->isLiked());
  const int64_t before = inNewest->praiseCount();
  run(newest.like(false, 13));
  server_.answer();
  EXPECT_FALSE(inNewest->isLiked());
  EXPECT_FALSE(inHot->isLiked());
  // Each reply is decoded into its own objects, so the two lists hold separate records of comment
  // 13. Each must drop by exactly one, and a change applied twice would show here.
  EXPECT_EQ(inNewest->praiseCount(), before - 1);
  EXPECT_EQ(inHot->praiseCount(), before - 1);

  // A comment counted at 0 stays at 0 when an unlike is announced for it.
  auto zero = find(newest, 14);
  zero->setPraiseCount(0);
  // The announcement carries an id and the new flag but no count; the lists work the count out
  // themselves.
  auto change = std::make_shared<QKLNewsCommentDetail>();
  change->setCommentId(14);
  change->setIsLiked(false);
  // Sent on the hub directly, as if another screen had made the change, without a request.
  hub_->isLike().sendNext(change);
  EXPECT_EQ(zero->praiseCount(), 0);

  // A failed like leaves the record as stored, redraws the list and shows the error.
  std::vector<std::optional<bool>> redraws;
  // A report on hasMore makes the list redraw, so counting the reports counts the redraws. The row
  // needs one to drop a like that was not accepted.
  subscriptions_ += newest.hasMore().changes().subscribeNext([&](const std::optional<bool>& v) { redraws.push_back(v); });
  auto ends = run(newest.like(true, 13));
  server_.fail(0, kOffline);
  EXPECT_FALSE(inNewest->isLiked());
  EXPECT_EQ(redraws.size(), 1u);
  EXPECT_EQ(statuses_.back(), kOfflineStatus);
  EXPECT_EQ(*ends, std::vector<std::string>{"-1001"});
}

TEST_F(ArticleTest, DeletionAsksFirstAndLeavesBothLists) {
  QKLNewsCommentViewModel newest(services(kTeacher), article(1), 0);
  QKLNewsCommentViewModel hot(services(kTeacher), article(1), 1);
  load(newest, false);
  load(hot, false);
  server_.answerAll();
  // Takes the teacher's first comment from the hot list and requires it on the newest page as
  // well; otherwise its removal from both lists could not be observed.
  std::shared_ptr<QKLNewsCommentDetail> own;
  for (const auto& c : *hot.commentList()) {
    if (!own && c->creator()->userId() == kTeacher) own = c;
  }
  ASSERT_TRUE(own);
  const auto shown = ids(newest);
  ASSERT_NE(std::find(shown.begin(), shown.end(), own->commentId()), shown.end());
  const size_t sent = server_.sent.size();

  // Choosing the cancel button ends the signal without a value or an error, and the count of sent
  // requests shows that the server was not asked.
  alertAnswer_ = 0;
  auto cancelled = run(newest.deleteComment(own));
  EXPECT_EQ(*cancelled, std::vector<std::string>{"completed"});
  EXPECT_EQ(server_.sent.size(), sent);
  EXPECT_EQ(alerts_.back(), "确认删除该评论?|取消|确认");

  alertAnswer_ = 1;
  auto done = run(newest.deleteComment(own));
  server_.answer();
  // A deletion reports its success by completing, without a value.
  EXPECT_EQ(*done, std::vector<std::string>{"completed"});
  EXPECT_EQ(statuses_.back(), "ok:删除评论成功");
  // The request went through the newest list; the hot one learns of the deletion through the
  // shared hub.
  for (const auto* model : {&newest, &hot}) {
    const auto rows = ids(*model);
    EXPECT_EQ(std::count(rows.begin(), rows.end(), own->commentId()), 0);
  }

  // Another user's comment is refused by the service; the list keeps it and the error shows.
  auto other = (*newest.commentList())[0]->creator()->userId() == kTeacher ? (*newest.commentList())[1]
                                                                           : (*newest.commentList())[0];
  auto refused = run(newest.deleteComment(other));
  server_.answer();
  EXPECT_EQ(*refused, std::vector<std::string>{"3301"});
  EXPECT_EQ(statuses_.back().rfind("error:", 0), 0u);
  const auto rows = ids(newest);
  EXPECT_NE(std::find(rows.begin(), rows.end(), other->commentId()), rows.end());
}

TEST_F(ArticleTest, DeletingTheLastCommentRedrawsAnEmptyList) {
  // Article 2 has a single comment, written by the parent, so this user may delete it.
  QKLNewsCommentViewModel model(services(kParent), article(2), 0);
  load(model, false);
  server_.answer();
  ASSERT_EQ(ids(model).size(), 1u);
  std::vector<std::optional<bool>> redraws;
  subscriptions_ += model.hasMore().changes().subscribeNext([&](const std::optional<bool>& v) { redraws.push_back(v); });
  run(model.deleteComment((*model.commentList())[0]));
  server_.answer();
  EXPECT_TRUE(model.isEmpty());
  // One redraw, reporting that no further page exists. Without it the screen would go on showing
  // the deleted row.
  EXPECT_EQ(redraws, std::vector<std::optional<bool>>{false});
}

TEST_F(ArticleTest, PostedCommentGoesOnTop) {
  QKLNewsCommentViewModel model(services(kTeacher), article(1), 0);
  auto posted = std::make_shared<QKLNewsCommentDetail>();
  // An id beyond those the service gives out in this test, so the row cannot be confused with a
  // loaded one.
  posted->setCommentId(5000);
  // Before the first page: the list has the one row and a redraw.
  model.insertPostedComment(posted);
  EXPECT_EQ(ids(model), std::vector<int64_t>{5000});
  EXPECT_EQ(model.hasMore().value(), std::optional<bool>(false));
  load(model, false);
  server_.answer();
  model.insertPostedComment(posted);
  EXPECT_EQ(ids(model).front(), 5000);
  // The first page replaced the early row, so inserting it again makes 10 + 1. Had the row
  // survived the load, there would be 12.
  EXPECT_EQ(ids(model).size(), 11u);
}

// Each character is 10 wide and 20 high; lines wrap at the width.
class GridMeasurer : public TextMeasurer {
 public:
  // At a width of 300 a line takes 30 characters, so 61 characters need 3 lines and are 60 high.
  // Empty text has no height.
  Size sizeOfText(std::string_view text, const Font&, double maxWidth) const override {
    ++calls;
    const double chars = static_cast<double>(text.size());
    // At least one character goes on a line, so a width below 10 does not lead to a division by
    // zero.
    const double perLine = std::max(1.0, std::floor(maxWidth / 10));
    return Size{std::min(chars * 10, maxWidth), text.empty() ? 0 : std::ceil(chars / perLine) * 20};
  }
  // Ignores the limit on lines and reports the text as not cut off.
  LimitedSize sizeOfTextInLines(std::string_view text, const Font& font, double maxWidth, int) const override {
    return LimitedSize{sizeOfText(text, font, maxWidth), 0, false};
  }
  // Mutable because measuring is const; the count tells a kept height from one measured again.
  mutable int calls = 0;
};

TEST_F(ArticleTest, RowHeightIsTheTextAtTheLabelWidthPlusTheRowAndIsKept) {
  QKLNewsCommentViewModel model(services(kTeacher), article(1), 0);
  GridMeasurer measurer;
  QKLNewsCommentDetail comment;
  comment.setCommentId(1);
  // 376 wide: 376 - 64 - 12 = 300, 30 characters a line.
  comment.setContent(std::string(61, 'a'));
  // 61 characters at 30 a line take 3 lines: 60 for the text plus 82 for the rest of the row, 142
  // in all.
  EXPECT_EQ(model.heightForComment(comment, 376, &measurer), 3 * 20 + 82);
  EXPECT_EQ(model.heightForComment(comment, 376, &measurer), 3 * 20 + 82);
  EXPECT_EQ(measurer.calls, 1);
  // Same id and width but another text: the kept height must not be used again, or an edited
  // comment would have a row of the wrong size.
  comment.setContent(std::string(10, 'a'));
  EXPECT_EQ(model.heightForComment(comment, 376, &measurer), 20 + 82);
  comment.setContent(std::string());
  // Empty text leaves the bare row of 82.
  EXPECT_EQ(model.heightForComment(comment, 376, &measurer), 82);
}

}  // namespace
}  // namespace qkl::testing
