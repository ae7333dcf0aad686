// The demo purchase, which opens the service bought for the user who bought it, and the review
// service's replies, which must not share the records another worker changes.

#include <gtest/gtest.h>

#include "DemoPurchase.h"
#include "devserver/homework/HomeworkService.h"
#include "devserver/notices/NoticesService.h"
#include "protocol/notices/NoticesTypes.h"
#include "protocol/zq/ZqTypes.h"

namespace qkl::devserver {
namespace {

// Runs demoPurchase against real notice and homework services and reads the effect back through
// their ordinary list requests. The purchase knows its buyer only from the session token, and it
// calls one of two callbacks depending on the service named. Both services are built on one
// server, which also grants the sessions. The last test leaves purchases aside: it keeps replies
// in hand, changes the records by further requests, and checks that the kept replies did not move.
constexpr int64_t kReviewParentLi = 20011;
constexpr int64_t kReviewParentWang = 20002;
constexpr int64_t kReviewPupil = 20021;

class PurchaseTest : public ::testing::Test {
 protected:
  PurchaseTest() : server_(MessageServer::Options{}), homework_(server_, {}), notices_(server_, {}) {}

  std::pair<bool, std::string> buy(const std::string& token, const std::string& service) {
    // The first callback serves "base" and opens the user in both services, since each keeps its
    // own record of who is opened. The second serves "review" and sets the state to 2, the value
    // the review list then reports.
    return demoPurchase(server_, token, service,
                        {[this](int64_t user) {
                           notices_.openService(user);
                           homework_.openService(user);
                         },
                         [this](int64_t user) { homework_.setServiceState(user, 2); }});
  }
  int32_t noticePrivilege(int64_t user) {
    auto reply = notices_.handle("GetNoticeListByAPPReq", QKLGetNoticeListByAPPReq().encode(), user);
    return std::dynamic_pointer_cast<QKLGetNoticeListByAPPRsp>(reply.body)->privilegeStatus();
  }
  std::shared_ptr<QKLGetHomeworkListRsp> homeworkList(int64_t user) {
    auto reply = homework_.handle("GetHomeworkListReq", QKLGetHomeworkListReq().encode(), user);
    // The result is dereferenced without a check, so this helper is only for messages the homework
    // service answers.
    return std::dynamic_pointer_cast<QKLGetHomeworkListRsp>(reply->body);
  }
  int32_t reviewState(int64_t user) {
    auto reply = homework_.handle("GetHomeworkReviewListReq", ZQGetHomeworkReviewListReq().encode(), user);
    return std::dynamic_pointer_cast<ZQGetHomeworkReviewListRsp>(reply->body)->serviceStatus()->state();
  }

  // Must come first: both services are constructed from it.
  MessageServer server_;
  HomeworkService homework_;
  NoticesService notices_;
};

TEST_F(PurchaseTest, TheBaseServiceOpensNoticesAndHomeworkForItsBuyerOnly) {
  // The locked state is asserted before buying; otherwise a service open from the start would pass
  // as opened by the purchase.
  ASSERT_EQ(noticePrivilege(kReviewParentLi), 1);
  ASSERT_EQ(homeworkList(kReviewPupil)->privilegeStatus(), 1);
  EXPECT_NE(homeworkList(kReviewPupil)->buyUrl().value_or("").find("/buy.html?service=base"), std::string::npos);

  EXPECT_TRUE(buy(server_.grantSession(kReviewParentLi, 1), "base").first);
  EXPECT_EQ(noticePrivilege(kReviewParentLi), 0) << "the buyer's notices open";
  // The first purchase was made with another user's token, so the pupil must still be locked here.
  // His own purchase follows.
  EXPECT_EQ(homeworkList(kReviewPupil)->privilegeStatus(), 1) << "nobody else's";
  EXPECT_TRUE(buy(server_.grantSession(kReviewPupil, 2), "base").first);
  EXPECT_EQ(homeworkList(kReviewPupil)->privilegeStatus(), 0);
  EXPECT_FALSE(homeworkList(kReviewPupil)->homeworkList()->empty()) << "the pupil's homework is listed";
}

TEST_F(PurchaseTest, TheReviewServiceBecomesValidAndABadPurchaseOpensNothing) {
  ASSERT_EQ(reviewState(kReviewParentWang), 1);
  // Two separate faults: a token without a session, then a valid session with a service name that
  // is not sold.
  EXPECT_FALSE(buy("not-a-session", "review").first);
  EXPECT_FALSE(buy(server_.grantSession(kReviewParentWang, 1), "gold").first);
  EXPECT_EQ(reviewState(kReviewParentWang), 1);
  EXPECT_EQ(noticePrivilege(kReviewParentLi), 1);
  // The same user with a proper name now succeeds, so the refusals above were due to their input
  // and not to the user.
  const auto [ok, text] = buy(server_.grantSession(kReviewParentWang, 1), "review");
  EXPECT_TRUE(ok) << text;
  EXPECT_EQ(reviewState(kReviewParentWang), 2);
}

// A reply is encoded after the service's lock is let go; an appeal or an adoption on another
// worker must not change a reply already built.
TEST_F(PurchaseTest, AReviewReplyIsACopyOfTheRecordsNotTheRecords) {
  ZQGetHomeworkDetailReq detailRequest;
  detailRequest.setHomeworkId(900);
  auto detail = std::dynamic_pointer_cast<ZQGetHomeworkDetailRsp>(
      homework_.handle("GetHomeworkDetailReq", detailRequest.encode(), kReviewParentLi)->body);
  auto list = std::dynamic_pointer_cast<ZQGetHomeworkReviewListRsp>(
      homework_.handle("GetHomeworkReviewListReq", ZQGetHomeworkReviewListReq().encode(), kReviewParentLi)->body);
  ASSERT_TRUE(detail && list);
  // Points into the first reply. If the reply shared its marks with the service, the appeal below
  // would show through this pointer.
  const auto mark = detail->paperList()->front()->markList()->front();
  ASSERT_EQ(mark->markId(), 9001);
  ASSERT_EQ(mark->isFeedback(), 0);
  ASSERT_EQ(list->homeworkList()->front()->state(), 2);

  ZQPostAnswerFeedbackReq appeal;
  appeal.setHomeworkId(900);
  // Names mark 9001, the one held above, so exactly that record changes.
  appeal.setMarkerList(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{9001}));
  // Asserted, because a refused appeal would leave the kept reply unchanged as well and prove
  // nothing.
  ASSERT_EQ(homework_.handle("PostAnswerFeedbackReq", appeal.encode(), kReviewParentLi)->code, 0);
  ZQAdoptAnswerReq adopt;
  adopt.setHomeworkId(900);
  adopt.setRank(5);
  ASSERT_EQ(homework_.handle("AdoptAnswerReq", adopt.encode(), kReviewParentLi)->code, 0);

  EXPECT_EQ(mark->isFeedback(), 0) << "the reply built before the appeal";
  EXPECT_EQ(list->homeworkList()->front()->state(), 2) << "the list built before the adoption";
  auto again = std::dynamic_pointer_cast<ZQGetHomeworkDetailRsp>(
      homework_.handle("GetHomeworkDetailReq", detailRequest.encode(), kReviewParentLi)->body);
  // The flag went from 0 to 1 in the records while the kept mark still says 0, which is only
  // possible with a copy.
  EXPECT_EQ(again->paperList()->front()->markList()->front()->isFeedback(), 1) << "a new reply sees the appeal";
}

}  // namespace
}  // namespace qkl::devserver
