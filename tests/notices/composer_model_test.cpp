// The composer's model: photos uploaded one after another before the publish request, the request
// of each kind, the count record and the announcement, a school notice's scope, the receiver line
// and the author's classes without the graduated ones.

#include <gtest/gtest.h>

#include "NoticesTesting.h"
#include "addressbook/AddressBookTesting.h"
#include "channels/QKLChannelCenter.h"
#include "foundation/ErrorReason.h"
#include "notices/QKLSendNotificationViewModel.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "protocol/vq/VqTypes.h"
#include "storage/StorageTestSupport.h"
#include "taskqueue/QKLTask.h"

namespace qkl::testing {
namespace {

// An upload that answers at once with "http://store/<file name>", or fails for a file named
// "bad*"; it logs when it is made, uploaded and cleaned.
class LoggedUpload : public QKLTask {
 public:
  // The log belongs to the caller and must outlive the task. Logging the construction separately
  // from the upload lets a test see when each photo was staged.
  LoggedUpload(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {
    log_->push_back("make " + name_);
  }
  const char* archiveClassName() const override { return "LoggedUpload"; }
  QKLTaskSignal resume() override {
    // Logged before the outcome is decided, so a failed upload appears in the log too.
    log_->push_back("upload " + name_);
    if (name_.rfind("bad", 0) == 0) return QKLTaskSignal::error(::errorWithCode(-1, std::string("上传失败")));
    return QKLTaskSignal::just(std::any(std::string("http://store/") + name_));
  }
  bool clean() override {
    log_->push_back("clean " + name_);
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

// For a group the id is a class id: member(301, true) is named "301班" and ends up among the
// request's class ids, while a person's id goes into Ids.
std::shared_ptr<QKLMember> member(int64_t id, bool isGroup) {
  auto m = std::make_shared<QKLMember>();
  m->setUserId(id);
  m->setName(isGroup ? std::to_string(id) + "班" : "老师" + std::to_string(id));
  m->setIsGroup(isGroup);
  return m;
}

class ComposerModelTest : public ::testing::Test {
 protected:
  // Opens the database of user 20001, the same id as user_, before a model can use the storage.
  // Subscribing here, ahead of any publishing, means no announcement is missed.
  ComposerModelTest() {
    storage_ = phone_.launch();
    storage_->loadUserDB("20001");
    channels_.postNoticeChannel().followingTerminal().signal().ignoreNil().subscribeNext(
        [this](const std::shared_ptr<QKLUnifiedNotice>& notice) { announced_.push_back(notice); });
    channels_.postHomeworkChannel().followingTerminal().signal().ignoreNil().subscribeNext(
        [this](const std::shared_ptr<QKLHomework>& homework) { homework_.push_back(homework); });
  }
  // Models made in one test share the sender, channels, storage and logs, so their requests and
  // counts add up in order: a second model's first request can be at index 1.
  std::shared_ptr<QKLSendNotificationViewModel> make(int64_t kind) {
    NoticeServices s;
    s.send = sender_.sender();
    s.channels = &channels_;
    s.storage = storage_.get();
    // Reads user_ at each call, so a test can change the user after the model is made.
    s.currentUser = [this] { return user_; };
    s.makeUploadTask = [this](const std::filesystem::path& photo) {
      // Only the file name is used: "/p/a.jpg" is logged as "a.jpg", and the file need not exist.
      return std::make_shared<LoggedUpload>(photo.filename().string(), &log_);
    };
    s.fakeRemoteNotice = [this](std::shared_ptr<VQCount> count) { counts_.push_back(count); };
    // Hands out the shared list itself, so new contents assigned to *classes_ are seen by the next
    // fetch.
    s.fetchClassList = [this] { return Signal<std::shared_ptr<NoticeServices::ClassList>>::just(classes_); };
    auto model = QKLSendNotificationViewModel::init(s);
    model->setNotificationType(kind);
    return model;
  }
  // Subscribes; answers a request that went out with `reply`. The error, if any.
  std::optional<Error> run(Signal<bool> signal, std::shared_ptr<ProtocolStruct> reply) {
    std::optional<Error> failed;
    bool completed = false;
    signal.subscribe([](const bool&) {}, [&failed](const Error& e) { failed = e; }, [&completed] { completed = true; });
    // Replies only when a request is waiting. After a failed upload there is none, and the reply
    // passed in, nullptr in that test, goes unused.
    if (sender_.pendingCount() > 0) sender_.reply(reply);
    // Everything here answers at once, so a signal that has neither failed nor completed by now
    // counts as an error.
    EXPECT_TRUE(failed || completed);
    return failed;
  }
  // Builds a unified notice and takes out the class feed, which is what the publish reply carries.
  static std::shared_ptr<QKLPostNoticeFeedRsp> noticeReply(int64_t id) {
    auto reply = std::make_shared<QKLPostNoticeFeedRsp>();
    reply->setNoticeFeed(classNotice(id, 20001, 3)->classNotice());
    return reply;
  }
  // confirm becomes the feed's state: the default 1 makes the request ask for confirmation, 0 does
  // not.
  static std::shared_ptr<QKLNoticeFeed> noticeTo(std::vector<int64_t> classIds, std::string text, int32_t confirm = 1) {
    auto feed = std::make_shared<QKLNoticeFeed>();
    feed->setContent(std::move(text));
    auto infos = std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>();
    for (int64_t id : classIds) infos->push_back(classInfo(id, std::to_string(id)));
    feed->setClassInfos(infos);
    feed->setState(confirm);
    return feed;
  }

  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> storage_;
  ScriptedSender sender_;
  QKLChannelCenter channels_;
  std::shared_ptr<QKLUserInfo> user_ = userInfo(20001, "王老师");
  std::vector<std::string> log_;
  std::vector<std::shared_ptr<VQCount>> counts_;
  std::vector<std::shared_ptr<QKLUnifiedNotice>> announced_;
  std::vector<std::shared_ptr<QKLHomework>> homework_;
  std::shared_ptr<NoticeServices::ClassList> classes_ = std::make_shared<NoticeServices::ClassList>();
};

TEST_F(ComposerModelTest, PhotosUploadOneAfterAnotherThenTheNoticeIsPublishedCountedAndAnnounced) {
  auto model = make(QKLSendNotificationViewModel::kClassNotice);
  auto notice = noticeTo({301, 302}, "明天春游");
  ASSERT_FALSE(run(model->sendNotification(notice, {"/p/a.jpg", "/p/b.jpg", "/p/c.jpg"}), noticeReply(40)));
  EXPECT_EQ(log_, (std::vector<std::string>{"make a.jpg", "upload a.jpg", "make b.jpg", "upload b.jpg", "make c.jpg",
                                            "upload c.jpg"}))
      << "each photo staged only when its turn comes";
  ASSERT_EQ(sender_.requests.size(), 1u);
  auto request = std::dynamic_pointer_cast<QKLPostNoticeFeedReq>(sender_.requests[0]);
  ASSERT_TRUE(request);
  // The addresses keep the order of the photos, which uploading one at a time preserves.
  EXPECT_EQ(*request->photoURLs(), (std::vector<std::string>{"http://store/a.jpg", "http://store/b.jpg", "http://store/c.jpg"}));
  EXPECT_EQ(*request->classIds(), (std::vector<int64_t>{301, 302}));
  EXPECT_TRUE(request->needCheck());
  EXPECT_EQ(request->insteadOfUserId(), 0);
  EXPECT_FALSE(request->needSmsSyn());
  // The field must be unset, not merely empty.
  EXPECT_FALSE(request->attachmentIdsIsSet());
  ASSERT_EQ(counts_.size(), 1u);
  EXPECT_EQ(counts_[0]->key(), "main.classNotice");
  EXPECT_EQ(counts_[0]->type(), 2);
  EXPECT_EQ(counts_[0]->content(), "明天春游");
  ASSERT_EQ(announced_.size(), 1u);
  EXPECT_EQ(announced_[0]->type(), 1);
  // The id 40 comes from the reply; the notice that was sent had none, so the announcement carries
  // the server's record.
  EXPECT_EQ(announced_[0]->classNotice()->noticeId(), 40);
  // The tasks remain with the model after publishing, and the log shows none cleaned yet;
  // cleanUploadedFiles() does that separately.
  EXPECT_EQ(model->tasks().size(), 3u);
}

TEST_F(ComposerModelTest, APhotoOnlyItemCountsAsAPictureAndTextOnlySendsNoPhotos) {
  auto model = make(QKLSendNotificationViewModel::kHomework);
  auto homework = std::make_shared<QKLHomework>();
  // Empty text with one photo: the count record falls back to "[图片]", while the request keeps the
  // empty text.
  homework->setContent("");
  homework->setClassInfos(noticeTo({301}, "")->classInfos());
  homework->setType(0);
  auto reply = std::make_shared<QKLPublishHomeworkRsp>();
  reply->setHomework(homework);
  ASSERT_FALSE(run(model->sendHomework(homework, {"/p/a.jpg"}), reply));
  auto request = std::dynamic_pointer_cast<QKLPublishHomeworkReq>(sender_.requests.at(0));
  ASSERT_TRUE(request);
  EXPECT_EQ(request->content(), "") << "the request went with the text as written";
  EXPECT_FALSE(request->needCheck());
  EXPECT_EQ(counts_.at(0)->key(), "main.homework");
  EXPECT_EQ(counts_.at(0)->content(), "[图片]");
  EXPECT_EQ(homework_.size(), 1u) << "announced to the homework lists";
  // Kept so that the class notice published below can be shown to leave it unchanged.
  const double published = storage_->lastPublishHomeworkTimestamp();
  EXPECT_GT(published, 0) << "the homework reminder counts its days from here";

  auto text = make(QKLSendNotificationViewModel::kClassNotice);
  ASSERT_FALSE(run(text->sendNotification(noticeTo({301}, "只有文字", 0), {}), noticeReply(41)));
  auto plain = std::dynamic_pointer_cast<QKLPostNoticeFeedReq>(sender_.requests.at(1));
  // Without photos the field is left unset instead of being sent as an empty list.
  EXPECT_FALSE(plain->photoURLsIsSet());
  EXPECT_FALSE(plain->needCheck());
  EXPECT_EQ(counts_.at(1)->content(), "只有文字");
  EXPECT_TRUE(text->tasks().empty());
  EXPECT_EQ(storage_->lastPublishHomeworkTimestamp(), published) << "a notice is no homework";
}

// The second of three photos fails, which stops the chain before the third is staged and before
// any request, count or announcement is made.
TEST_F(ComposerModelTest, AFailedUploadSendsNothingAndTheNextAttemptUploadsAgain) {
  auto model = make(QKLSendNotificationViewModel::kClassNotice);
  auto notice = noticeTo({301}, "文字");
  auto failed = run(model->sendNotification(notice, {"/p/a.jpg", "/p/bad.jpg", "/p/c.jpg"}), nullptr);
  ASSERT_TRUE(failed);
  EXPECT_TRUE(sender_.requests.empty());
  EXPECT_TRUE(counts_.empty());
  EXPECT_TRUE(announced_.empty());
  EXPECT_EQ(model->tasks().size(), 2u) << "the third photo was never staged";
  model->cleanUploadedFiles();
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "clean a.jpg"), 1);
  // Cleaning covers the failed upload as well as the one that succeeded.
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "clean bad.jpg"), 1);

  // Starts the log afresh, so the count below sees only the second attempt.
  log_.clear();
  ASSERT_FALSE(run(model->sendNotification(notice, {"/p/a.jpg", "/p/c.jpg"}), noticeReply(42)));
  EXPECT_EQ(std::count(log_.begin(), log_.end(), "upload a.jpg"), 1) << "nothing of the failed attempt is reused";
  // One request over both attempts, since the failed one sent nothing.
  EXPECT_EQ(sender_.requests.size(), 1u);
}

TEST_F(ComposerModelTest, TheScopeOfASchoolNotice) {
  // In ids and classIds, std::nullopt means the field must be unset, while an empty vector means
  // it is set but empty. Choosing all staff leaves Ids unset, and choosing all classes leaves
  // classIds unset, even if single receivers were also picked.
  struct Case {
    bool staffAll, classAll;
    std::vector<std::shared_ptr<QKLMember>> chosen;
    int32_t noticeType;
    std::optional<std::vector<int64_t>> ids, classIds;
    std::string line;
  } cases[] = {
      {true, true, {member(7, false), member(301, true)}, 0, std::nullopt, std::nullopt, "全校师生"},
      {true, false, {member(7, false)}, 2, std::nullopt, std::vector<int64_t>{}, "全部教职工"},
      {false, true, {}, 1, std::vector<int64_t>{}, std::nullopt, "全部学生和家长"},
      {false, true, {member(7, false), member(8, false)}, 3, std::vector<int64_t>{7, 8}, std::nullopt, "全部学生和2个教职工"},
      {true, false, {member(301, true)}, 4, std::nullopt, std::vector<int64_t>{301}, "全部教职工和1个班级"},
      // One person in two organizations is sent and counted once.
      {false, false, {member(7, false), member(301, true), member(7, false)}, 7, std::vector<int64_t>{7},
       std::vector<int64_t>{301}, "1个教职工，1个班级"},
  };
  for (const Case& c : cases) {
    auto model = make(QKLSendNotificationViewModel::kSchoolNotice);
    model->setIsSelectStaffAll(c.staffAll);
    model->setIsSelectClassAll(c.classAll);
    model->setSelectedRecivers(QKLSendNotificationViewModel::Receivers(c.chosen.begin(), c.chosen.end()));
    auto feed = std::make_shared<QKLSchoolNoticeFeed>();
    feed->setContent("开会");
    feed->setState(1);
    // Builds the request without sending it, so each case needs neither an upload nor a reply.
    auto request = model->schoolNoticeRequest(*feed);
    SCOPED_TRACE(c.line);
    EXPECT_EQ(request->noticeType(), c.noticeType);
    // Whether the field is set is checked first; its value is read only in the cases that expect
    // one.
    EXPECT_EQ(request->IdsIsSet(), c.ids.has_value());
    if (c.ids) {
      EXPECT_EQ(*request->Ids(), *c.ids);
    }
    EXPECT_EQ(request->classIdsIsSet(), c.classIds.has_value());
    if (c.classIds) {
      EXPECT_EQ(*request->classIds(), *c.classIds);
    }
    EXPECT_FALSE(request->stuIdsIsSet());
    EXPECT_TRUE(request->needConfirm());
    EXPECT_EQ(model->selectedReciverNames(), c.line);
    // Black in every case, including the one with nobody picked, because choosing all classes
    // already counts as having receivers.
    EXPECT_EQ(model->classColor(), QKLSendNotificationViewModel::LineColor::kBlack);
  }
}

TEST_F(ComposerModelTest, ReceiverLinesAndPlaceholders) {
  auto school = make(QKLSendNotificationViewModel::kSchoolNotice);
  EXPECT_EQ(school->selectedReciverNames(), "尚未选择收件人");
  EXPECT_EQ(school->classColor(), QKLSendNotificationViewModel::LineColor::kRed);

  auto homework = make(QKLSendNotificationViewModel::kHomework);
  EXPECT_EQ(homework->selectedReciverNames(), "尚未选择班级");
  homework->setSelectedRecivers({classInfo(301, "三年级一班"), classInfo(302, "三年级二班")});
  EXPECT_EQ(homework->selectedReciverNames(), "三年级一班、三年级二班");
  EXPECT_EQ(homework->classColor(), QKLSendNotificationViewModel::LineColor::kBlack);
  homework->setSelectedRecivers({classInfo(303, "一")});
  EXPECT_EQ(homework->selectedReciverNames(), "尚未选择班级") << "one character reads as nothing chosen";

  std::vector<size_t> sizes;
  homework->selectReceiverCountChanged().subscribeNext(
      [&sizes](const std::shared_ptr<QKLSendNotificationViewModel::Receivers>& chosen) { sizes.push_back(chosen ? chosen->size() : 0); });
  homework->setSelectedRecivers({});
  // Subscribing delivers the current choice at once, the single class set above, and then the
  // change to none: 1, then 0.
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 0}));
}

// Leaving graduated classes out of the list must not hide that they exist: hasGraguateClasses()
// stays true even when they are the only ones and the count is 0.
TEST_F(ComposerModelTest, TheAuthorsClassesLeaveOutTheGraduatedOnes) {
  auto graduated = classInfo(201, "已毕业班");
  graduated->setIsGraduate(true);
  *classes_ = {classInfo(301, "三年级一班"), graduated, classInfo(302, "三年级二班")};
  auto model = make(QKLSendNotificationViewModel::kClassNotice);
  bool done = false;
  model->fetchReciverList().subscribe([](const bool&) {}, [](const Error&) {}, [&done] { done = true; });
  ASSERT_TRUE(done);
  ASSERT_EQ(model->reciverCount(), 2);
  EXPECT_TRUE(model->hasGraguateClasses());
  // The fetched classes are plain records; the model's list holds them as QKLClassInfoExtension.
  EXPECT_TRUE(std::dynamic_pointer_cast<QKLClassInfoExtension>(model->reciverList()->at(1)));

  *classes_ = {graduated};
  // A second fetch replaces the earlier list instead of adding to it, so the two classes from
  // before are gone.
  model->fetchReciverList().subscribeNext([](const bool&) {});
  EXPECT_EQ(model->reciverCount(), 0);
  EXPECT_TRUE(model->hasGraguateClasses());
}

TEST_F(ComposerModelTest, HomeworkStartsWithTheDateAndTheCourse) {
  auto model = make(QKLSendNotificationViewModel::kHomework);
  // Taken from the model, so the expected text does not depend on the day the test runs.
  const std::string date = model->dateString();
  EXPECT_EQ(model->homeworkPlaceholderString(), date + "作业：\n• ");
  // Set after the model was made: the placeholder is built anew at each call and inserts a comma
  // and the course after the date.
  user_->setCourse("数学");
  EXPECT_EQ(model->homeworkPlaceholderString(), date + ",数学作业：\n• ");
  EXPECT_EQ(QKLSendNotificationViewModel::trimmingString(std::string(" \n 文字 \n")), "文字");
  // A missing text stays missing and does not turn into an empty string.
  EXPECT_EQ(QKLSendNotificationViewModel::trimmingString(std::nullopt), std::nullopt);
}

}  // namespace
}  // namespace qkl::testing
