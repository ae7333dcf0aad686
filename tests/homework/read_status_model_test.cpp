// A homework's read status by class: who looked at it, who of those confirmed it, and each class
// asked of the server once as long as the screen is open.

#include "homework/QKLHomeworkReadStatusModel.h"

#include <gtest/gtest.h>

#include "HomeworkTesting.h"
#include "protocol/accounts/AccountsTypes.h"

namespace qkl::testing {
namespace {

// Feeds class lists built from two flags per pupil, looked and confirmed, to the read status model
// of homework 77. A test fetches a class, answers the caught request, then reads the model's
// counts and its names and tags by index. The model shows the class fetched last and keeps the
// lists of classes already answered, so the order of fetches decides both what is shown and
// whether a request goes out.
std::shared_ptr<QKLHomeworkFeedback> pupil(const std::string& name, bool viewed, bool finished) {
  auto entry = std::make_shared<QKLHomeworkFeedback>();
  auto student = std::make_shared<QKLStudent>();
  student->setStudentName(name);
  entry->setStudent(student);
  entry->setIsView(viewed);
  entry->setFinished(finished);
  return entry;
}

std::shared_ptr<QKLGetHomeworkCheckFeedbackRsp> reply(std::vector<std::shared_ptr<QKLHomeworkFeedback>> list) {
  auto rsp = std::make_shared<QKLGetHomeworkCheckFeedbackRsp>();
  rsp->setFeedbackList(std::make_shared<std::vector<std::shared_ptr<QKLHomeworkFeedback>>>(std::move(list)));
  return rsp;
}

class ReadStatusModelTest : public ::testing::Test {
 protected:
  ReadStatusModelTest() {
    auto homework = std::make_shared<QKLHomework>();
    homework->setHomeworkId(77);
    HomeworkServices services;
    services.send = sender_.sender();
    model_ = QKLHomeworkReadStatusModel::initWithHomework(homework, services);
  }
  // Walks one side by its own count and joins name and tag, as in "甲/确认完成"; a pupil without a tag
  // gives the bare name. A count larger than the list would show up as "?" entries.
  std::vector<std::string> names(bool read) const {
    std::vector<std::string> out;
    const int64_t n = read ? model_->alreadyReadStatusCount() : model_->unreadStatusCount();
    for (int64_t i = 0; i < n; ++i) {
      auto name = read ? model_->alreadyReadNameWithIndex(i) : model_->unreadNameWithIndex(i);
      auto tag = read ? model_->alreadyReadTagWithIndex(i) : model_->unreadTagWithIndex(i);
      out.push_back(name.value_or("?") + (tag ? "/" + *tag : ""));
    }
    return out;
  }

  ReviewSender sender_;
  std::shared_ptr<QKLHomeworkReadStatusModel> model_;
};

TEST_F(ReadStatusModelTest, SplitsByLookingAndTagsOnlyThoseWhoConfirmed) {
  model_->fetchReadStatusListWithClassId(301).subscribe([](const bool&) {}, [](const Error&) {});
  auto request = sender_.last<QKLGetHomeworkCheckFeedbackReq>();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->homeworkId(), 77);
  EXPECT_EQ(request->classId(), 301);
  // The four pupils cover the four combinations of the two flags. Looking alone picks the side,
  // and order within a side follows the reply.
  sender_.reply(reply({pupil("甲", true, true), pupil("乙", false, true), pupil("丙", true, false),
                       pupil("丁", false, false)}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"甲/确认完成", "丙"}));
  EXPECT_EQ(names(false), (std::vector<std::string>{"乙", "丁"})) << "confirmed without looking is unread, untagged";
  EXPECT_EQ(model_->totalStatusCount(), 4);
  // Each side holds two pupils, so 2 is one past the end. An index outside the range, negative
  // ones included, gives an empty result.
  EXPECT_FALSE(model_->alreadyReadNameWithIndex(2));
  EXPECT_FALSE(model_->alreadyReadTagWithIndex(-1));
  EXPECT_FALSE(model_->unreadNameWithIndex(2));
}

TEST_F(ReadStatusModelTest, EachClassIsAskedOnceAndAFailureIsAskedAgain) {
  model_->fetchReadStatusListWithClassId(301).subscribe([](const bool&) {}, [](const Error&) {});
  sender_.reply(reply({pupil("甲", true, false)}));
  // Switching class empties the counts at once, before the reply, so one class's names are not
  // shown under another.
  model_->fetchReadStatusListWithClassId(302).subscribe([](const bool&) {}, [](const Error&) {});
  EXPECT_EQ(model_->totalStatusCount(), 0) << "the new class, not yet here";
  EXPECT_EQ(model_->alreadyReadStatusCount(), 0) << "never the previous class's pupils";
  sender_.reply(reply({pupil("乙", true, true), pupil("丙", true, true)}));
  EXPECT_EQ(names(true), (std::vector<std::string>{"乙/确认完成", "丙/确认完成"}));
  EXPECT_EQ(model_->unreadStatusCount(), 0);
  // No reply follows this fetch: the cached list is already in place when subscribe returns.
  model_->fetchReadStatusListWithClassId(301).subscribe([](const bool&) {}, [](const Error&) {});
  EXPECT_EQ(sender_.requests.size(), 2u) << "301 came from the cache";
  EXPECT_EQ(names(true), (std::vector<std::string>{"甲"}));

  std::optional<Error> failed;
  model_->fetchReadStatusListWithClassId(303).subscribe([](const bool&) {}, [&](const Error& e) { failed = e; });
  sender_.fail(Error{kAppErrorDomain, 500, "down", {}});
  ASSERT_TRUE(failed);
  model_->fetchReadStatusListWithClassId(303).subscribe([](const bool&) {}, [](const Error&) {});
  // Four requests are 301, 302 and 303 twice; the second fetch of 301 added none.
  EXPECT_EQ(sender_.requests.size(), 4u) << "nothing was cached for the failed class";
}

}  // namespace
}  // namespace qkl::testing
