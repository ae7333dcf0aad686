/*
 * Checks paging, titles and lookups of the exam score view model against a fake server. Loads
 * append pages of exams, and the cursor of one page travels in the next request, so an overlapping
 * load must not go out before that cursor is known. Titles and report ids depend on the user's
 * role.
 */
#include <gtest/gtest.h>

#include "ReportsTesting.h"
#include "reports/QKLReportParentViewModel.h"

namespace {

using namespace qkl::testing;

std::shared_ptr<QKLGetExamSumRsp> page(std::vector<int64_t> examIds, const std::string& cursor, bool more) {
  auto rsp = std::make_shared<QKLGetExamSumRsp>();
  auto exams = std::make_shared<std::vector<std::shared_ptr<QKLExamInfo>>>();
  for (int64_t id : examIds) {
    auto exam = std::make_shared<QKLExamInfo>();
    exam->setExamId(id);
    exam->setExamName("考试" + std::to_string(id));
    exams->push_back(exam);
  }
  rsp->setExamInfo(exams);
  auto context = std::make_shared<QKLCommonPageContext>();
  context->setMember(cursor);
  rsp->setContext(context);
  rsp->setHasMore(more);
  return rsp;
}

class ScoreModelTest : public ::testing::Test {
 protected:
  // The user is captured by value and so fixed for the model's life; each role needs a model of
  // its own.
  std::unique_ptr<QKLReportParentViewModel> makeModel(std::shared_ptr<QKLUserInfo> me) {
    qkl::ReportServices services;
    services.send = [this](auto request) { return server_.send(request); };
    services.currentUser = [me] { return me; };
    return std::make_unique<QKLReportParentViewModel>(services);
  }
  // The cast to a reference throws on another request type, which fails the test at once instead
  // of going on with a null.
  static const QKLGetExamSumReq& request(const FakeServer& server, size_t i) {
    return dynamic_cast<const QKLGetExamSumReq&>(*server.requests.at(i));
  }
  FakeServer server_;
};

TEST_F(ScoreModelTest, ALoadMoreDuringALoadSendsNothingSoNoPageArrivesTwice) {
  auto model = makeModel(user(0, "李妈妈", "李小红"));
  server_.hold = true;
  server_.reply(page({1, 2}, "2", true));
  server_.reply(page({3}, "3", false));
  model->setLoadMore(true);
  int completed = 0;
  model->fetchScorePeportSignal().subscribe([](const auto&) {}, [](const qkl::Error&) {}, [&] { ++completed; });
  model->fetchScorePeportSignal().subscribe([](const auto&) {}, [](const qkl::Error&) {}, [&] { ++completed; });
  EXPECT_EQ(server_.requests.size(), 1u);
  EXPECT_EQ(completed, 1) << "the overlapping load completes at once";
  server_.release(0);
  ASSERT_EQ(model->reportCount(), 2);
  model->fetchScorePeportSignal().subscribeNext([](const auto&) {});
  ASSERT_EQ(server_.requests.size(), 2u);
  // The cursor comes from the first page. Had the overlapping load gone out, it would have had
  // none to send and asked for exams 1 and 2 again.
  ASSERT_TRUE(request(server_, 1).context());
  EXPECT_EQ(request(server_, 1).context()->member(), "2");
  server_.release(1);
  EXPECT_EQ(model->reportCount(), 3);
  EXPECT_EQ(model->hasMore(), false);
}

TEST_F(ScoreModelTest, TitlesAndReportIdsByRoleWithoutAnEmptyName) {
  struct Case {
    int32_t role;
    std::string nick;
    std::optional<std::string> family;
    std::string title;
  };
  for (const Case& c : {Case{2, "张小明", std::nullopt, "张小明的成绩报告"}, Case{0, "李妈妈", "李小红", "李小红的成绩报告"},
                        Case{0, "李妈妈", std::nullopt, "成绩报告"}, Case{2, "", std::nullopt, "成绩报告"}}) {
    auto me = user(c.role, c.nick, c.family);
    me->setFamilyId(40002);
    EXPECT_EQ(makeModel(me)->title(), c.title) << c.role << " " << c.nick;
    // Role 2 reads reports under the user's own id, which is 7 here, and role 0 under the family
    // id set above.
    EXPECT_EQ(makeModel(me)->reportUserId(), c.role == 2 ? 7 : 40002);
  }
  EXPECT_EQ(makeModel(nullptr)->title(), "成绩报告");
}

TEST_F(ScoreModelTest, OutOfRangeAsksGiveNothing) {
  auto model = makeModel(user(2));
  server_.reply(page({1}, "1", false));
  model->fetchScorePeportSignal().subscribeNext([](const auto&) {});
  EXPECT_EQ(model->examIdForIndexPath({1, 0}), -1);
  EXPECT_EQ(model->examIdForIndexPath({-1, 0}), -1);
  EXPECT_EQ(model->scoreCellCountForReportIndex(-1), 0);
  // Exam 0 exists but was built without scores, so a valid section can also have no cell text.
  EXPECT_EQ(model->scoreCellTitleStringForIndexPath({0, 0}), std::nullopt);
  EXPECT_EQ(model->scoreHeaderStringForIndexPath({5, 0}), std::nullopt);
  EXPECT_FALSE(model->isShowScoreDetailButtonForSection(3));
}

}  // namespace
