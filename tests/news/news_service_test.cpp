// The development server's news service refuses on its side what the client only hides:
// visitors' comments and likes, other users' deletions, double likes, empty or overlong texts,
// and anything on an article that is gone.

#include <gtest/gtest.h>

#include <algorithm>

#include "NewsTestServer.h"
#include "protocol/news/NewsTypes.h"
#include "protocol/vq/VqTypes.h"

namespace qkl::testing {
namespace {

// Calls the news service directly with encoded requests, past the view models and the held
// replies, so the checks cover the server's own rules. The fixture's helpers build a request, name
// the user it comes from and reduce the reply to its code, where 0 is success. Tests then read the
// service's comments, likes and questions to see whether a call really had its effect or left
// things alone.
constexpr int64_t kGone = devserver::NewsService::kArticleGone;

class NewsServiceTest : public ::testing::Test {
 protected:
  int32_t call(int64_t userId, const ProtocolStruct& request) {
    // The user id travels beside the request and not in it, as a session would supply it.
    auto reply = server_.service().asService()(request.command(), request.encode(), userId);
    // No reply becomes -1, so it cannot pass for the success code 0.
    return reply ? reply->code : -1;
  }
  int32_t comment(int64_t userId, int64_t newsId, const std::string& text) {
    QKLPostWriteCommentReq request;
    request.setNewsId(newsId);
    request.setComment(text);
    request.setIsShared(false);
    return call(userId, request);
  }
  // The tests use type 1 to delete a comment, 2 to like it, 3 to withdraw the like and 4 to
  // collect the article. Only the first three concern a comment; with commentId 0 the extra id
  // stays unset.
  int32_t act(int64_t userId, int64_t newsId, int16_t type, int64_t commentId = 0) {
    QKLPostNewsActionReq request;
    request.setNewsId(newsId);
    request.setActionType(type);
    if (commentId != 0) request.setExtraId(commentId);
    return call(userId, request);
  }

  HeldNewsServer server_;
};

TEST_F(NewsServiceTest, RefusesWhatTheClientOnlyHides) {
  // One character over the limit, in ASCII, so counting bytes or characters gives the same length.
  const std::string overlong(devserver::NewsService::kMaxText + 1, 'x');
  const int64_t first = server_.service().commentIds(1).back();  // the teacher's, the oldest
  struct Case {
    const char* what;
    int32_t code;
    int32_t expected;
  };
  // The calls run here, in order and against one server, while the array is being filled; the loop
  // below only compares codes. kGone serves twice, as the id of the deleted article and as the
  // code expected back, and the unknown article 4242 must give that same code. The last case is
  // the counterpart to the refusals: a visitor may collect.
  const Case cases[] = {
      {"visitor comments", comment(kVisitor, 1, "好"), devserver::NewsService::kNotAllowed},
      {"empty comment", comment(kTeacher, 1, ""), devserver::NewsService::kBadText},
      {"blank comment", comment(kTeacher, 1, "   \n"), devserver::NewsService::kBadText},
      {"overlong comment", comment(kTeacher, 1, overlong), devserver::NewsService::kBadText},
      {"comment on a deleted article", comment(kTeacher, kGone, "好"), static_cast<int32_t>(kGone)},
      {"comment on an unknown article", comment(kTeacher, 4242, "好"), static_cast<int32_t>(kGone)},
      {"collect a deleted article", act(kVisitor, kGone, 4), static_cast<int32_t>(kGone)},
      {"visitor likes", act(kVisitor, 1, 2, first), devserver::NewsService::kNotAllowed},
      {"delete another user's comment", act(kParent, 1, 1, first), devserver::NewsService::kNotAllowed},
      {"unknown action", act(kTeacher, 1, 9, first), devserver::NewsService::kNotAllowed},
      {"visitor collects", act(kVisitor, 1, 4), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, c.expected) << c.what;
  // The refused deletion must also have left the comment in place, not just returned an error.
  EXPECT_EQ(server_.service().commentIds(1).back(), first);
}

TEST_F(NewsServiceTest, TheHomeGridEndsWithMoreAndTheFullListHoldsEveryCategory) {
  auto keys = [&](bool home) {
    VQGetNewsCategoryListReq request;
    request.setIsHome(home);
    auto reply = server_.service().asService()(request.command(), request.encode(), kParent);
    std::vector<std::string> out;
    // A failed call gives an empty list, which the ASSERT_FALSE below catches before home.back()
    // would read from an empty vector.
    if (!reply || reply->code != 0) return out;
    auto list = std::dynamic_pointer_cast<VQGetNewsCategoryListRsp>(reply->body);
    for (const auto& plugin : *list->categoryList()) out.push_back(plugin->key().value_or(""));
    return out;
  };
  const std::vector<std::string> home = keys(true);
  const std::vector<std::string> all = keys(false);
  ASSERT_FALSE(home.empty());
  EXPECT_EQ(home.back(), "moreTopicItem");
  EXPECT_EQ(std::count(all.begin(), all.end(), "moreTopicItem"), 0);
  // Leaves out the last entry, which is the "more" cell and not a category. Writing i + 1 < size
  // avoids the unsigned wrap that size - 1 would have on an empty list.
  for (size_t i = 0; i + 1 < home.size(); ++i) {
    EXPECT_NE(std::find(all.begin(), all.end(), home[i]), all.end()) << home[i] << " is missing from the full list";
  }
  // The "more" cell is taken off before comparing, so the full list must hold at least one
  // category that the grid does not.
  EXPECT_GT(all.size(), home.size() - 1) << "the full list also holds what the grid leaves out";
}

TEST_F(NewsServiceTest, LikesCountOncePerUserAndNeverBelowZero) {
  const int64_t id = server_.service().commentIds(2).front();
  const int64_t before = server_.service().likes(2, id);
  // Repeating a like succeeds but changes nothing: two calls raise the count by one.
  EXPECT_EQ(act(kParent, 2, 2, id), 0);
  EXPECT_EQ(act(kParent, 2, 2, id), 0);
  EXPECT_EQ(server_.service().likes(2, id), before + 1);
  // The teacher liked it in the demo: two withdrawals take one like away.
  EXPECT_EQ(act(kTeacher, 2, 3, id), 0);
  EXPECT_EQ(act(kTeacher, 2, 3, id), 0);
  // before + 1 with the parent's like, then one less for the teacher's two withdrawals, gives
  // before again.
  EXPECT_EQ(server_.service().likes(2, id), before);
  EXPECT_EQ(act(kParent, 2, 3, id), 0);
  EXPECT_EQ(act(kParent, 2, 3, id), 0);
  EXPECT_GE(server_.service().likes(2, id), 0);
}

TEST_F(NewsServiceTest, OnlyTheAuthorDeletesAndTheAuthorIsTheSessionUser) {
  ASSERT_EQ(comment(kParent, 2, "谢谢老师"), 0);
  // Comments are listed newest first, so the one just posted is at the front.
  const int64_t mine = server_.service().commentIds(2).front();
  // The request names no author, so ownership can come only from the user id given with the call.
  // Being a teacher gives no right over a parent's comment.
  EXPECT_EQ(act(kTeacher, 2, 1, mine), devserver::NewsService::kNotAllowed);
  EXPECT_EQ(act(kParent, 2, 1, mine), 0);
  // Equal first and last ids mean a single comment is left: the posted one is gone and the older
  // one stayed.
  EXPECT_EQ(server_.service().commentIds(2).front(), server_.service().commentIds(2).back());
}

TEST_F(NewsServiceTest, QuestionsMustSaySomething) {
  QKLPostQuestionReq empty;
  empty.setQuestion(" ");
  // A space alone counts as empty. Visitors may ask questions although they may not comment, so
  // the refusal here is for the text and not for the user.
  EXPECT_EQ(call(kVisitor, empty), devserver::NewsService::kBadText);
  QKLPostQuestionReq asked;
  asked.setQuestion("能多讲讲升学政策吗？");
  EXPECT_EQ(call(kVisitor, asked), 0);
  // One entry after two calls: the refused question was not stored.
  ASSERT_EQ(server_.service().questions().size(), 1u);
  EXPECT_EQ(server_.service().questions()[0].first, kVisitor);
}

}  // namespace
}  // namespace qkl::testing
