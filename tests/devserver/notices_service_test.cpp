// The notices of the development server: the merged list paged by one cursor per kind, what each
// demo user sees, and the refusals of what the client only hides.

#include "devserver/notices/NoticesService.h"

#include "devserver/homework/HomeworkService.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace qkl::devserver {
namespace {

// Calls a NoticesService in process, with no network between: a test fills a request, its encoded
// bytes go to handle() with the message name and a user id, and the typed body and the code come
// back. The user id alone decides whose view is answered, so one service plays teacher, parent,
// pupil and visitor in turn. Confirmations, opened services and posts stay in the service for the
// rest of a test, so checks of the earlier state come first; each test builds its own fixture. The
// last test joins the service to a HomeworkService through the homeworkPublished callback.
class NoticesServiceTest : public ::testing::Test {
 protected:
  NoticesServiceTest() : server_(MessageServer::Options{}), service_(server_, options()) {}

  // Static, so the constructor can call it in the initializer list before any member exists.
  // rfind(prefix, 0) looks at position 0 only, so an address counts as stored when it begins with
  // the image host, not when it merely contains it.
  static NoticesService::Options options() {
    NoticesService::Options o;
    o.photoUrl = [](int i) { return "http://images.localhost:8082/notice/" + std::to_string(i) + ".jpg"; };
    o.isStoredPhoto = [](const std::string& url) { return url.rfind("http://images.localhost:8082/", 0) == 0; };
    o.receiverIds = [] { return std::set<int64_t>{20001, 20111}; };
    return o;
  }
  template <class Rsp, class Req>
  std::pair<int32_t, std::shared_ptr<Rsp>> ask(const char* name, const Req& request, int64_t userId) {
    // The body is cast to the expected reply type. A body that is absent or of another type gives
    // null, so tests of a refusal read only the code in .first.
    auto reply = service_.handle(name, request.encode(), userId);
    return {reply.code, std::dynamic_pointer_cast<Rsp>(reply.body)};
  }
  // Returns the body alone and drops the code, so callers see a failure as a null pointer. Without
  // a context the request asks for the first page; isMyUnchecked is set only when wanted and
  // otherwise stays out of the request.
  std::shared_ptr<QKLGetNoticeListByAPPRsp> page(int64_t userId, std::shared_ptr<QKLNoticePageContext> context = nullptr,
                                                 bool unchecked = false) {
    QKLGetNoticeListByAPPReq request;
    if (context) request.setContext(context);
    if (unchecked) request.setIsMyUnchecked(true);
    return ask<QKLGetNoticeListByAPPRsp>("GetNoticeListByAPPReq", request, userId).second;
  }
  // A notice carries its record in one of two places: type 1 in classNotice(), any other type in
  // schoolNotice(). Reading the wrong one would follow a pointer that need not be set.
  static int64_t timeOf(const QKLUnifiedNotice& n) {
    return n.type() == 1 ? n.classNotice()->createTime() : n.schoolNotice()->createTime();
  }

  // Declared before service_, because members are built in this order and service_ is constructed
  // from server_. Destruction runs the other way, so the server also outlives the service.
  MessageServer server_;
  NoticesService service_;
};

TEST_F(NoticesServiceTest, PagesMergeBothKindsNewestFirstWithOneCursorEach) {
  std::vector<std::shared_ptr<QKLUnifiedNotice>> all;
  std::shared_ptr<QKLNoticePageContext> context;
  std::vector<size_t> sizes;
  // Five rounds are more than the three pages expected. The bound ends the loop even if hasMore
  // never turns false, and the surplus pages would then show up in sizes.
  for (int i = 0; i < 5; ++i) {
    auto reply = page(20001, context);
    ASSERT_TRUE(reply);
    sizes.push_back(reply->noticeList()->size());
    all.insert(all.end(), reply->noticeList()->begin(), reply->noticeList()->end());
    // The context goes back just as the service answered it; it holds the position reached in each
    // kind of notice.
    context = reply->context();
    if (!reply->hasMore()) break;
  }
  // The 25 notices come as 10 + 10 + 5, and there is no fourth entry, so hasMore was false right
  // after the short page.
  EXPECT_EQ(sizes, (std::vector<size_t>{10, 10, 5}));
  // The key pairs type with id, so a class notice and a school notice with the same number count
  // as two, while a notice repeated on a later page counts once.
  std::set<std::pair<int64_t, int64_t>> seen;
  for (size_t i = 0; i < all.size(); ++i) {
    seen.insert({all[i]->type(), all[i]->type() == 1 ? all[i]->classNotice()->noticeId() : all[i]->schoolNotice()->noticeId()});
    if (i > 0) {
      // Strictly greater, so the order must hold across page borders too, and two notices with an
      // equal time would fail.
      EXPECT_GT(timeOf(*all[i - 1]), timeOf(*all[i]));
    }
  }
  EXPECT_EQ(seen.size(), 25u) << "every notice once, both kinds";
  EXPECT_EQ(all[0]->type() == 1 ? all[0]->classNotice()->state() : all[0]->schoolNotice()->state(), 3)
      << "the newest is the teacher's own";
}

TEST_F(NoticesServiceTest, EachDemoUserSeesHisOwnList) {
  auto parent = page(20002);
  EXPECT_EQ(parent->privilegeStatus(), 2);
  ASSERT_TRUE(parent->tip());
  EXPECT_FALSE(parent->tip()->content()->empty());
  EXPECT_GT(parent->uncheckCount(), 0);

  auto li = page(20011);
  EXPECT_EQ(li->privilegeStatus(), 1);
  EXPECT_TRUE(li->noticeList()->empty());
  EXPECT_TRUE(li->buyUrl());
  // Changes the service's state for this user, so the checks of the locked list must stand above
  // it.
  service_.openService(20011);
  EXPECT_EQ(page(20011)->privilegeStatus(), 0);
  EXPECT_FALSE(page(20011)->noticeList()->empty()) << "the bought service opens the list";

  auto pupil = page(20021);
  for (const auto& n : *pupil->noticeList()) {
    EXPECT_EQ(n->type() == 1 ? n->classNotice()->state() : n->schoolNotice()->state(), 0) << "a pupil confirms nothing";
  }
  EXPECT_TRUE(page(20031)->noticeList()->empty()) << "the visitor sees nothing";

  QKLGetSystemNoticeReq system;
  // Both users send the same empty request. The family user gets notice 1, the teacher gets a
  // record with id 0, which stands for no notice.
  EXPECT_EQ((ask<QKLGetSystemNoticeRsp>("GetSystemNoticeReq", system, 20011).second->systemNotice()->noticeId()), 1);
  EXPECT_EQ((ask<QKLGetSystemNoticeRsp>("GetSystemNoticeReq", system, 20001).second->systemNotice()->noticeId()), 0)
      << "the system notice is the families'";

  auto unchecked = page(20002, nullptr, true);
  // The unchecked list is cut at the page size of 10: a count of 4 must give 4 entries, a count of
  // 12 only 10. Nothing is confirmed in this test, so the count read at the start still holds.
  EXPECT_EQ(static_cast<int32_t>(unchecked->noticeList()->size()), std::min(parent->uncheckCount(), 10));
}

TEST_F(NoticesServiceTest, ConfirmIsForRecipientsAndIdempotent) {
  std::shared_ptr<QKLUnifiedNotice> first;
  auto unconfirmed = page(20002, nullptr, true);
  for (const auto& n : *unconfirmed->noticeList()) {
    // Takes the first class notice and passes over school notices, since the id used below is read
    // from classNotice().
    if (n->type() == 1 && !first) first = n;
  }
  ASSERT_TRUE(first) << "an unconfirmed class notice";
  QKLPostOAActionReq action;
  action.setActionType(1);
  action.setActionId(first->classNotice()->noticeId());
  EXPECT_EQ((ask<QKLPostOAActionRsp>("PostOAActionReq", action, 20002).first), 0);
  EXPECT_EQ((ask<QKLPostOAActionRsp>("PostOAActionReq", action, 20002).first), 0) << "again: no change, no error";
  // The id is recorded for the user after two identical posts, both answered with 0.
  EXPECT_EQ(service_.confirmed(20002, false).count(first->classNotice()->noticeId()), 1u);
  EXPECT_EQ((ask<QKLPostOAActionRsp>("PostOAActionReq", action, 20031).first), NoticesService::kRefused);
  // Same user and same notice as the accepted posts, so only the action type can cause this
  // refusal.
  action.setActionType(0);
  EXPECT_EQ((ask<QKLPostOAActionRsp>("PostOAActionReq", action, 20002).first), NoticesService::kRefused);
}

TEST_F(NoticesServiceTest, RefusesWhatTheClientOnlyHides) {
  QKLDelNoticeReq otherDelete;
  otherDelete.setNoticeId(1);
  otherDelete.setInsteadOfUserId(0);
  QKLDelNoticeReq instead;
  instead.setNoticeId(1);
  // Names the caller himself, and is still expected to be refused: a delete may not carry a
  // nonzero user here, whoever it is. The request above carries 0 and fails for its sender
  // instead.
  instead.setInsteadOfUserId(20001);
  QKLGetNoticeCheckFeedbackReq foreignFeedback;
  foreignFeedback.setNoticeId(1);
  // Class 301 does belong to notice 1, so the refusal must come from who asks, user 20002, and not
  // from the class.
  foreignFeedback.setClassId(301);
  QKLGetNoticeCheckFeedbackReq wrongClass;
  wrongClass.setNoticeId(2);  // sent to class 301 only
  wrongClass.setClassId(302);
  auto post = [](std::string content, std::vector<std::string> photos, std::vector<int64_t> classes) {
    QKLPostNoticeFeedReq r;
    r.setContent(std::move(content));
    r.setClassIds(std::make_shared<std::vector<int64_t>>(std::move(classes)));
    r.setPhotoURLs(std::make_shared<std::vector<std::string>>(std::move(photos)));
    r.setNeedCheck(true);
    return r;
  };
  const std::string stored = "http://images.localhost:8082/x.jpg";
  QKLPostSchoolNoticeReq outsider;
  outsider.setNoticeType(3);
  outsider.setContent(std::string("教研活动"));
  outsider.setNeedConfirm(true);
  // 20099 is not among the ids that receiverIds answers, 20001 and 20111. The request is sent
  // twice below, by 20003 and by the teacher 20001.
  outsider.setIds(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{20099}));

  // The requests run while this array is being initialised, in the order written. All refusals
  // have therefore happened before the loop compares the codes and before the accepted post
  // further down.
  struct Case {
    const char* name;
    int32_t code;
  } cases[] = {
      {"another's delete", ask<QKLDelNoticeRsp>("DelNoticeReq", otherDelete, 20002).first},
      {"delete instead of someone", ask<QKLDelNoticeRsp>("DelNoticeReq", instead, 20001).first},
      {"read status of another's notice", ask<QKLGetNoticeCheckFeedbackRsp>("GetNoticeCheckFeedbackReq", foreignFeedback, 20002).first},
      {"read status of a class outside the notice", ask<QKLGetNoticeCheckFeedbackRsp>("GetNoticeCheckFeedbackReq", wrongClass, 20001).first},
      {"a parent posts", ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post("明天放假", {}, {302}), 20002).first},
      {"a class not his", ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post("明天放假", {}, {999}), 20001).first},
      {"nothing to say", ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post("", {}, {301}), 20001).first},
      {"502 characters", ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post(std::string(502, 'a'), {}, {301}), 20001).first},
      {"four photos", ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post("", {stored, stored, stored, stored}, {301}), 20001).first},
      {"a photo from elsewhere", ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post("", {"http://evil.example/x.jpg"}, {301}), 20001).first},
      {"a school notice to an id off the receiver list", ask<QKLPostSchoolNoticeRsp>("PostSchoolNoticeReq", outsider, 20003).first},
      {"a school notice by a teacher", ask<QKLPostSchoolNoticeRsp>("PostSchoolNoticeReq", outsider, 20001).first},
  };
  for (const Case& c : cases) EXPECT_EQ(c.code, NoticesService::kRefused) << c.name;
  // Both deletes above named notice 1, so its presence shows that neither took effect.
  EXPECT_TRUE(service_.exists(1, false)) << "the refused delete removed nothing";

  // The largest post accepted: 501 characters and three photos, one below the refused 502 and
  // four. It also has two classes, so that parents of both 301 and 302 are recipients.
  auto [code, posted] = ask<QKLPostNoticeFeedRsp>("PostNoticeFeedReq", post(std::string(501, 'a'), {stored, stored, stored}, {301, 302}), 20001);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(posted->noticeFeed()->state(), 3);
  EXPECT_EQ(page(20011)->noticeList()->size(), 0u) << "still not opened for parent_li";
  auto newest = page(20002)->noticeList()->at(0);
  EXPECT_EQ(newest->classNotice()->noticeId(), posted->noticeFeed()->noticeId()) << "on top of the recipients' list";
  // Stamped now, as a real server does, not a day after the newest demo notice.
  const int64_t now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  // Both times are whole seconds since the epoch. The 5 second margin covers the time between the
  // post and this clock reading; the values are small enough for a double to hold exactly.
  EXPECT_NEAR(static_cast<double>(posted->noticeFeed()->createTime()), static_cast<double>(now), 5);
}

TEST_F(NoticesServiceTest, ReadStatusCountsThePupilsOfTheClass) {
  QKLGetNoticeCheckFeedbackReq request;
  request.setNoticeId(1);  // to 301 and 302
  request.setClassId(301);
  auto [code, reply] = ask<QKLGetNoticeCheckFeedbackRsp>("GetNoticeCheckFeedbackReq", request, 20001);
  ASSERT_EQ(code, 0);
  // The notice went to two classes, but the request names 301, so the pupils of 302 must not be
  // counted.
  EXPECT_EQ(reply->feedbackList()->size(), 2u) << "the two pupils of class 301";

  QKLGetSchoolNoticeFeedBackReq school;
  school.setNoticeId(3);
  auto [schoolCode, schoolReply] = ask<QKLGetSchoolNoticeFeedBackRsp>("GetSchoolNoticeFeedBackReq", school, 20003);
  ASSERT_EQ(schoolCode, 0);
  // The list pointer itself must be null, not point to an empty list; the staff notice below is
  // where a list is expected.
  EXPECT_FALSE(schoolReply->feedBackList()) << "a notice to the whole school has rates only";
  EXPECT_GT(schoolReply->viewRate(), 0);
  school.setNoticeId(6);  // to the staff
  auto [staffCode, staffReply] = ask<QKLGetSchoolNoticeFeedBackRsp>("GetSchoolNoticeFeedBackReq", school, 20003);
  ASSERT_EQ(staffCode, 0);
  ASSERT_TRUE(staffReply->feedBackList());
  EXPECT_FALSE(staffReply->feedBackList()->empty());
  // The same request that 20003 has just been answered, now from the teacher, so only the user
  // differs.
  EXPECT_EQ((ask<QKLGetSchoolNoticeFeedBackRsp>("GetSchoolNoticeFeedBackReq", school, 20001).first), NoticesService::kRefused);
}

// Homework published here is listed by the homework service at the top of the lists of its
// creator and of the parents of its classes, with the id the publish answered.
TEST(PublishedHomeworkTest, IsListedNewestFirstForItsCreatorAndItsClasses) {
  MessageServer server(MessageServer::Options{});
  // Declared before notices, whose callback keeps a reference to it, so it is still alive whenever
  // that callback can run.
  HomeworkService homework(server, {});
  NoticesService::Options options;
  // Hands each published homework to the other service. The record goes by non-const reference, so
  // both services work on one object and not on a copy.
  options.homeworkPublished = [&homework](QKLHomework& published, int64_t creator) { homework.addPublished(published, creator); };
  NoticesService notices(server, options);
  QKLPublishHomeworkReq publish;
  publish.setContent(std::string("语文：背诵第四课"));
  publish.setClassIds(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{301}));
  publish.setNeedCheck(true);
  auto reply = notices.handle("PublishHomeworkReq", publish.encode(), 20001);
  ASSERT_EQ(reply.code, 0);
  auto published = std::dynamic_pointer_cast<QKLPublishHomeworkRsp>(reply.body);
  ASSERT_TRUE(published && published->homework());
  const int64_t id = published->homework()->homeworkId();
  // Answers null when the service leaves the request unanswered, refuses it, or lists nothing, so
  // the ASSERT_TRUE at each use catches all of these before a field is read.
  auto first = [&](int64_t userId) -> std::shared_ptr<QKLHomework> {
    auto answer = homework.handle("GetHomeworkListReq", QKLGetHomeworkListReq().encode(), userId);
    if (!answer || answer->code != 0) return nullptr;
    auto list = std::dynamic_pointer_cast<QKLGetHomeworkListRsp>(answer->body);
    return list && list->homeworkList() && !list->homeworkList()->empty() ? list->homeworkList()->front() : nullptr;
  };
  for (int64_t userId : {20001, 20011}) {
    auto top = first(userId);
    ASSERT_TRUE(top) << userId;
    EXPECT_EQ(top->homeworkId(), id) << userId;
    EXPECT_EQ(top->content(), "语文：背诵第四课") << userId;
  }
  // Parent 20002's class 302 was not sent it.
  auto other = first(20002);
  ASSERT_TRUE(other);
  // The ASSERT above makes sure this parent has homework at all; its top entry must then be a
  // different one.
  EXPECT_NE(other->homeworkId(), id);
  EXPECT_TRUE(homework.exists(id));
}

}  // namespace
}  // namespace qkl::devserver
