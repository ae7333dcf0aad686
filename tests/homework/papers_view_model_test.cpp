// The reviewed papers model in both modes, its verdicts, failures and replies after it went; and
// the review hub's announcements.

#include "homework/QKLZQPapersViewModel.h"

#include <gtest/gtest.h>

#include "HomeworkTesting.h"
#include "homework/QKLHomeworkManager.h"

namespace qkl::testing {
namespace {

// Runs the papers model against a sender that records requests. A test builds a model through
// make(), subscribes to one of its calls, reads the caught request from sender_, then answers with
// a reply or an error and checks what the model holds. Subscribing comes before the answer in each
// test, because the request is looked up, and the reply delivered, only after that. The last test
// needs no model and checks that a hub signal keeps nothing for later listeners.
class PapersModelTest : public ::testing::Test {
 protected:
  // Only the send service is filled in, so what the model asks for lands in sender_, which as a
  // fixture member outlives a model made in a test body.
  std::unique_ptr<QKLZQPapersViewModel> make() {
    HomeworkServices services;
    services.send = sender_.sender();
    return std::make_unique<QKLZQPapersViewModel>(services);
  }
  static std::shared_ptr<ZQGetHomeworkDetailRsp> detail(std::vector<std::shared_ptr<ZQPaper>> papers,
                                                        std::optional<int32_t> state, std::vector<std::string> reasons) {
    auto reply = std::make_shared<ZQGetHomeworkDetailRsp>();
    reply->setPaperList(std::make_shared<std::vector<std::shared_ptr<ZQPaper>>>(std::move(papers)));
    // No state leaves the field unset, which is not the same as sending 0.
    if (state) reply->setState(*state);
    reply->setRefuseReasons(std::make_shared<std::vector<std::string>>(std::move(reasons)));
    return reply;
  }

  ReviewSender sender_;
};

TEST_F(PapersModelTest, HomeworkModeLoadsPapersReasonsAndState) {
  auto model = make();
  model->setHomeworkId(0);
  // Starts at 1 so that the 2 read further down can only have come from the reply.
  model->setState(1);
  std::vector<size_t> seen;
  // 99 stands for a null list, so null and empty cannot be confused. As seen ends up as {2} alone,
  // subscribing to changes() did not hand over the null list present at that moment.
  model->paperList().changes().subscribeNext([&](const auto& papers) { seen.push_back(papers ? papers->size() : 99); });
  bool completed = false;
  model->getPaperList().subscribe([](const auto&) {}, [](const Error&) {}, [&] { completed = true; });
  ASSERT_TRUE(sender_.last<ZQGetHomeworkDetailReq>());
  EXPECT_EQ(sender_.last<ZQGetHomeworkDetailReq>()->homeworkId(), 0);  // sent even for 0
  sender_.reply(detail({paper(1), paper(2)}, 2, {"讲解不清楚", "答案有误"}));
  EXPECT_TRUE(completed);
  EXPECT_EQ(seen, std::vector<size_t>{2});
  EXPECT_EQ(model->state(), 2);
  EXPECT_EQ(model->refuseReasons(), (std::vector<std::string>{"讲解不清楚", "答案有误"}));
  EXPECT_TRUE(model->feedbackReasons().empty());

  // A reply without a state means no actions; an empty list builds no page.
  model->getPaperList().subscribeNext([](const auto&) {});
  // Neither state nor reasons are set here, while the model still holds 2 and two reasons from the
  // first reply. Both must be cleared, or the old homework's actions would stay on offer.
  auto bare = std::make_shared<ZQGetHomeworkDetailRsp>();
  bare->setPaperList(std::make_shared<std::vector<std::shared_ptr<ZQPaper>>>());
  sender_.reply(bare);
  EXPECT_EQ(model->state(), 0);
  EXPECT_TRUE(model->refuseReasons().empty());
  // The list is dereferenced, so an empty reply has to leave an empty list and not a null one.
  EXPECT_TRUE(model->paperList().value()->empty());
}

TEST_F(PapersModelTest, MarkModeKeepsStateAndTakesFeedbackReasons) {
  auto model = make();
  model->setMarkerId(77);
  model->setState(2);
  // Loads the detail first, so the mark reply below meets a model that has already handled a paper
  // list and a refusal text.
  model->getPaperList().subscribeNext([](const auto&) {});
  sender_.reply(detail({paper(1)}, 2, {"讲解不清楚"}));
  model->getPaper().subscribeNext([](const auto&) {});
  EXPECT_EQ(sender_.last<ZQGetPaperReq>()->markId(), 77);
  auto reply = std::make_shared<ZQGetPaperRsp>();
  reply->setPaper(paper(5, {mark(77, 3)}));
  reply->setRefuseReasons(std::make_shared<std::vector<std::shared_ptr<ZQReason>>>(
      std::vector<std::shared_ptr<ZQReason>>{reason(1, "没听懂"), reason(2, "太快")}));
  sender_.reply(reply);
  EXPECT_EQ(model->state(), 2);
  ASSERT_EQ(model->paperList().value()->size(), 1u);
  // Size 1 with id 5 means the marked paper takes the place of the list and is not appended to
  // paper 1.
  EXPECT_EQ(model->paperList().value()->front()->paperId(), 5);
  ASSERT_EQ(model->feedbackReasons().size(), 2u);
  EXPECT_EQ(model->feedbackReasons()[1]->reasonId(), 2);
  EXPECT_TRUE(model->refuseReasons().empty());  // the refusal texts are not offered as feedback
}

// The request itself succeeds here; it is the missing paper that turns the reply into a failure.
// The same error must reach both the subscriber and error(), and the list stays null because
// nothing was loaded before.
TEST_F(PapersModelTest, MarkReplyWithoutPaperFailsAndChangesNothing) {
  auto model = make();
  model->setMarkerId(77);
  std::optional<Error> failed;
  model->getPaper().subscribe([](const auto&) {}, [&](const Error& e) { failed = e; });
  sender_.reply(std::make_shared<ZQGetPaperRsp>());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, kURLErrorBadServerResponse);
  EXPECT_EQ(model->error().value(), failed);
  EXPECT_FALSE(model->paperList().value());
}

TEST_F(PapersModelTest, VerdictsSetDismissAndTipsEachTime) {
  auto model = make();
  std::vector<std::string> tips;
  int dismissals = 0;
  model->hudTips().changes().subscribeNext([&](const auto& tip) { tips.push_back(tip.value_or("")); });
  // Adds 1 for a true and 0 for a false or empty value, so the sum counts real dismissals only:
  // two adoptions and one refusal make 3.
  model->dismiss().changes().subscribeNext([&](const auto& flag) { dismissals += flag.value_or(false); });
  // The same verdict twice gives the same tip and the same flag twice. A channel that swallowed
  // equal values would show one tip where two are expected.
  for (int i = 0; i < 2; ++i) {
    model->adoptAnswerWithHomeworkId(9, 0, true, std::nullopt).subscribeNext([](const auto&) {});
    auto adopt = sender_.last<ZQAdoptAnswerReq>();
    ASSERT_TRUE(adopt);
    EXPECT_EQ(adopt->homeworkId(), 9);
    // Rank 0 is a real choice and has to be marked as set, whereas the absent comment must stay
    // unset.
    EXPECT_TRUE(adopt->rankIsSet());
    EXPECT_EQ(adopt->rank(), 0);
    EXPECT_FALSE(adopt->commentIsSet());
    EXPECT_TRUE(adopt->iWantYou());
    sender_.reply(std::make_shared<ZQAdoptAnswerRsp>());
  }
  model->refuseReview("答案有误", 9).subscribeNext([](const auto&) {});
  EXPECT_EQ(sender_.last<ZQRefuseAnswerReq>()->reason(), "答案有误");
  sender_.reply(std::make_shared<ZQRefuseAnswerRsp>());
  EXPECT_EQ(tips, (std::vector<std::string>{"采纳成功", "采纳成功", "拒绝成功"}));
  EXPECT_EQ(dismissals, 3);
}

TEST_F(PapersModelTest, FailureSetsErrorBeforeDeliveringAndKeepsState) {
  auto model = make();
  model->setState(2);
  std::optional<Error> seenInObserver;
  // Reads error() from inside the failure callback. If the model delivered first and stored
  // afterwards, seenInObserver would still be empty below.
  model->adoptAnswerWithHomeworkId(9, 5, false, "好").subscribe(
      [](const auto&) {}, [&](const Error&) { seenInObserver = model->error().value(); });
  EXPECT_EQ(sender_.last<ZQAdoptAnswerReq>()->comment(), "好");
  sender_.fail(Error{kAppErrorDomain, 3, "只能采纳一次", {}});
  ASSERT_TRUE(seenInObserver);
  EXPECT_EQ(seenInObserver->reason, "只能采纳一次");
  EXPECT_EQ(model->state(), 2);
  // Tests that no value is there at all: a failed verdict does not publish even a false.
  EXPECT_FALSE(model->dismiss().value());
}

TEST_F(PapersModelTest, ReplyAfterTheModelWentIsDropped) {
  auto model = make();
  bool delivered = false;
  bool ended = false;
  // Error and completion both set ended, so the test asks only that the stream finishes, not in
  // which way.
  model->getPaperList().subscribe([&](const auto&) { delivered = true; }, [&](const Error&) { ended = true; },
                                  [&] { ended = true; });
  // The model goes while its request is still open; the late reply must end the stream without
  // delivering papers.
  model.reset();
  sender_.reply(detail({paper(1)}, 2, {}));
  EXPECT_FALSE(delivered);
  EXPECT_TRUE(ended);
}

TEST(ReviewHub, ValuesReachOnlyThePresentListeners) {
  QKLHomeworkManager hub;
  hub.answerFeedback().sendNext({1, 2});  // nobody listens: lost
  std::vector<std::vector<int64_t>> first, second;
  Disposable a = hub.answerFeedback().signal().subscribeNext([&](const auto& ids) { first.push_back(ids); });
  Disposable b = hub.answerFeedback().signal().subscribeNext([&](const auto& ids) { second.push_back(ids); });
  hub.answerFeedback().sendNext({3, 4});
  // Only the second listener leaves, so {5} reaches the first alone, while {3, 4} reached both.
  b.dispose();
  hub.answerFeedback().sendNext({5});
  EXPECT_EQ(first, (std::vector<std::vector<int64_t>>{{3, 4}, {5}}));
  EXPECT_EQ(second, (std::vector<std::vector<int64_t>>{{3, 4}}));
}

}  // namespace
}  // namespace qkl::testing
