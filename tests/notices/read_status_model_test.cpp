// Read status of class and school notices: per-class fetches served from the model's cache,
// the split into viewed and not viewed, and the school notice's ratio sentence.

#include <gtest/gtest.h>

#include "NoticesTesting.h"
#include "addressbook/AddressBookTesting.h"
#include "notices/QKLClassNoticeReadStatusModel.h"
#include "notices/QKLSchoolNoticeReadStatusModel.h"

namespace qkl::testing {
namespace {

// The two flags are set independently, so a test can make a pupil who confirmed without viewing.
std::shared_ptr<QKLNoticeFeedback> pupil(std::string name, bool isView, bool finished) {
  auto student = std::make_shared<QKLStudent>();
  student->setStudentName(std::move(name));
  auto entry = std::make_shared<QKLNoticeFeedback>();
  entry->setStudent(student);
  entry->setIsView(isView);
  entry->setFinished(finished);
  return entry;
}

// An empty list is still set on the reply, unlike in schoolReply, because a class with nobody in
// it has to be cached as an answer.
std::shared_ptr<QKLGetNoticeCheckFeedbackRsp> classReply(std::vector<std::shared_ptr<QKLNoticeFeedback>> list) {
  auto reply = std::make_shared<QKLGetNoticeCheckFeedbackRsp>();
  reply->setFeedbackList(std::make_shared<std::vector<std::shared_ptr<QKLNoticeFeedback>>>(std::move(list)));
  return reply;
}

std::shared_ptr<QKLGetSchoolNoticeFeedBackRsp> schoolReply(double viewRate, double rate, bool needFeedback,
                                                           std::vector<std::shared_ptr<QKLSchoolNoticeFeedback>> list = {}) {
  auto reply = std::make_shared<QKLGetSchoolNoticeFeedBackRsp>();
  reply->setViewRate(viewRate);
  reply->setRate(rate);
  reply->setNeedFeedback(needFeedback);
  // An empty list leaves the field unset. That is the reply that makes a school notice show its
  // ratio sentence instead of names.
  if (!list.empty()) {
    reply->setFeedBackList(std::make_shared<std::vector<std::shared_ptr<QKLSchoolNoticeFeedback>>>(std::move(list)));
  }
  return reply;
}

// Replies come from a scripted sender and not from a server, so a test decides when a request is
// answered, and whether it fails.
class ReadStatusModelTest : public ::testing::Test {
 protected:
  NoticeServices services() {
    NoticeServices s;
    // Sending is the one service filled in; these tests run without storage, channels or a current
    // user.
    s.send = sender_.sender();
    return s;
  }
  // Makes a model for notice 7 sent to the given classes, which are named after their ids, such as
  // 301班.
  std::shared_ptr<QKLClassNoticeReadStatusModel> classModel(std::vector<int64_t> classIds) {
    auto feed = classNotice(7, 20001, 3)->classNotice();
    auto infos = std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>();
    for (int64_t id : classIds) infos->push_back(classInfo(id, std::to_string(id) + "班"));
    feed->setClassInfos(infos);
    return QKLClassNoticeReadStatusModel::initWithNotice(feed, services());
  }
  // Runs one fetch; answers it with `reply` when it sends. Whether it completed.
  bool fetch(QKLReadStatusModelProtocol& model, int64_t classId, std::shared_ptr<ProtocolStruct> reply = nullptr) {
    bool completed = false;
    model.fetchReadStatusListWithClassId(classId).subscribe([](const bool&) {}, [](const Error&) {},
                                                            [&completed] { completed = true; });
    // Nothing pending means that the model answered from its cache, and a given reply is then
    // unused. If a request did go out and no reply was given, it fails, so a fetch without a reply
    // that completes proves a cache hit.
    if (sender_.pendingCount() > 0) {
      if (reply) {
        sender_.reply(reply);
      } else {
        sender_.fail(Error{kAppErrorDomain, 500, "服务器开小差了", {}});
      }
    }
    return completed;
  }

  // Keeps the requests sent, so their count shows whether a visit to a class reached the sender.
  ScriptedSender sender_;
};

TEST_F(ReadStatusModelTest, EachClassIsAskedOnceAndSplitByViewing) {
  auto model = classModel({301, 302, 303});
  ASSERT_EQ(model->getClassList()->size(), 3u);
  // Viewing alone decides the side: the flags true, false, true give two read and one unread, in
  // reply order. Confirming only adds the tag, and only on the read side.
  ASSERT_TRUE(fetch(*model, 301, classReply({pupil("张小明", true, true), pupil("李小红", false, true),
                                             pupil("赵小刚", true, false)})));
  auto asked = std::dynamic_pointer_cast<QKLGetNoticeCheckFeedbackReq>(sender_.requests.at(0));
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->noticeId(), 7);
  EXPECT_EQ(asked->classId(), 301);
  EXPECT_EQ(model->totalStatusCount(), 3);
  ASSERT_EQ(model->alreadyReadStatusCount(), 2);
  ASSERT_EQ(model->unreadStatusCount(), 1);
  EXPECT_EQ(model->alreadyReadNameWithIndex(0), "张小明");
  EXPECT_EQ(model->alreadyReadTagWithIndex(0), "确认已读");
  EXPECT_EQ(model->alreadyReadTagWithIndex(1), std::nullopt) << "viewed, not confirmed";
  EXPECT_EQ(model->unreadNameWithIndex(0), "李小红") << "confirmed without viewing counts as unread";
  EXPECT_EQ(model->unreadTagWithIndex(0), std::nullopt);
  // Valid rows are 0 and 1 here. An index at the count or below zero gives no value instead of
  // reading past the list.
  EXPECT_EQ(model->alreadyReadNameWithIndex(2), std::nullopt) << "a row at the count";
  EXPECT_EQ(model->alreadyReadTagWithIndex(-1), std::nullopt);

  EXPECT_TRUE(fetch(*model, 302, classReply({})));
  EXPECT_TRUE(fetch(*model, 303, classReply({pupil("王小华", false, false)})));
  EXPECT_EQ(sender_.requests.size(), 3u);
  EXPECT_TRUE(fetch(*model, 302)) << "an empty list is cached too";
  // The totals belong to the class fetched last, so the three pupils of 301 no longer count.
  EXPECT_EQ(model->totalStatusCount(), 0);
  EXPECT_EQ(model->alreadyReadStatusCount() + model->unreadStatusCount(), 0);
  EXPECT_TRUE(fetch(*model, 301));
  EXPECT_EQ(sender_.requests.size(), 3u) << "classes shown before send nothing";
  // Going back to 301 must rebuild its split from the cached list, with the same order as before.
  EXPECT_EQ(model->alreadyReadNameWithIndex(1), "赵小刚");
}

TEST_F(ReadStatusModelTest, AFailureKeepsTheSplitAndTheNextVisitAsksAgain) {
  auto model = classModel({301, 302});
  ASSERT_TRUE(fetch(*model, 301, classReply({pupil("张小明", true, false)})));
  // No reply is given, so the request fails with code 500 and the fetch does not complete.
  EXPECT_FALSE(fetch(*model, 302));
  EXPECT_EQ(model->classId(), 302) << "the class is current from the moment it is asked for";
  // After a failure classId() and the names can belong to different classes: the id is 302 while
  // the split is still that of 301.
  EXPECT_EQ(model->alreadyReadNameWithIndex(0), "张小明") << "the previous split stays";
  EXPECT_TRUE(fetch(*model, 302, classReply({pupil("李小红", false, false)})));
  // One request for 301 and two for 302: a failure is not cached, so the next visit sends again.
  EXPECT_EQ(sender_.requests.size(), 3u);
  EXPECT_EQ(model->unreadNameWithIndex(0), "李小红");
}

TEST_F(ReadStatusModelTest, AReplyAfterTheModelWentIsDropped) {
  auto model = classModel({301});
  bool completed = false;
  // Subscribes directly because the fetch helper answers at once, which would leave no moment to
  // drop the model.
  model->fetchReadStatusListWithClassId(301).subscribe([](const bool&) {}, [](const Error&) {},
                                                       [&completed] { completed = true; });
  // Releases the test's only reference while the request is still pending. The reply must then
  // complete the signal without touching the model.
  model.reset();
  sender_.reply(classReply({pupil("张小明", true, false)}));
  EXPECT_TRUE(completed);
}

TEST_F(ReadStatusModelTest, SchoolNoticeRatioSentences) {
  struct Case {
    // Rates run from 0 to 1. For the sentence a rate is multiplied by 10000, rounded up, divided
    // by 100 and printed without decimals: 0.5 gives 5000, then 50.
    double viewRate, rate;
    // Decides whether the sentence has its second half. The second case has a rate of 0.5 but no
    // such half, because this is false.
    bool needFeedback;
    std::string sentence;
  } cases[] = {
      {0.5, 0.2, false, "已有50%的人查看了您的通知"},
      {0.12341, 0.5, false, "已有12%的人查看了您的通知"},  // 1234.1 up to 1235, 12.35 printed whole
      {0.01499, 0, false, "已有2%的人查看了您的通知"},     // 149.9 up to 150: 1.5, not 1.499
      {0.5, 0.25, true, "已有50%的人查看了您的通知，其中，25%的人确认已读"},
      {1, 0, true, "已有100%的人查看了您的通知，其中，0%的人确认已读"},
  };
  for (const Case& c : cases) {
    // A new model for each case, since one that already had its answer would serve it from the
    // cache and ignore the next reply.
    auto model = QKLSchoolNoticeReadStatusModel::initWithNotice(schoolNotice(9, 20003, 3)->schoolNotice(), services());
    ASSERT_TRUE(fetch(*model, 0, schoolReply(c.viewRate, c.rate, c.needFeedback)));
    EXPECT_EQ(model->alreadyReadTip(), c.sentence);
    // The ratio is the reply's own rate as a float, without the rounding used in the sentence:
    // 0.01499 stays 0.01499 while the text says 2%.
    EXPECT_EQ(model->readRatio(), static_cast<float>(c.viewRate));
    EXPECT_EQ(model->showRatioView(), true) << "no per-person list";
    EXPECT_EQ(model->getClassList(), nullptr);
  }
}

TEST_F(ReadStatusModelTest, SchoolNoticeWithAListShowsTheListsOnce) {
  auto model = QKLSchoolNoticeReadStatusModel::initWithNotice(schoolNotice(9, 20003, 3)->schoolNotice(), services());
  auto entry = std::make_shared<QKLSchoolNoticeFeedback>();
  entry->setName("王老师");
  entry->setIsView(true);
  entry->setFinished(true);
  // One entry is enough to switch from the ratio to the lists, even with both rates at 1.
  ASSERT_TRUE(fetch(*model, 0, schoolReply(1, 1, true, {entry})));
  auto asked = std::dynamic_pointer_cast<QKLGetSchoolNoticeFeedBackReq>(sender_.requests.at(0));
  ASSERT_TRUE(asked);
  EXPECT_EQ(asked->noticeId(), 9);
  EXPECT_EQ(model->showRatioView(), false);
  EXPECT_EQ(model->alreadyReadNameWithIndex(0), "王老师");
  EXPECT_EQ(model->alreadyReadTagWithIndex(0), "确认已读");
  // No reply is scripted, so completing here means that the first answer was kept; class id 0 is
  // cached like a real class.
  EXPECT_TRUE(fetch(*model, 0));
  EXPECT_EQ(sender_.requests.size(), 1u);
}

}  // namespace
}  // namespace qkl::testing
