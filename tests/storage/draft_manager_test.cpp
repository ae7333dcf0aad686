/*
 * Exercises the draft store end to end: the key each kind of draft is filed under, the round trip
 * of text, images and dates, and what makes a draft disappear. Tests write through the draft
 * manager, then look either through its getters or directly into the user store under the literal
 * key, which pins the on-disk key strings as well. Time comes from a fake clock installed for the
 * process, so the ageing of homework drafts is driven by hand.
 */
#include "storage/DraftManager.h"

#include <gtest/gtest.h>

#include <chrono>

#include "StorageTestSupport.h"

namespace {

using std::chrono::hours;

// Members are destroyed in reverse order of declaration, so the draft manager goes before the
// storage it was built on, and the storage before the phone that launched it.
class DraftManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Installed before the launch, so that storage and drafts work under the fake time from their
    // first call.
    qkl::Clock::setCurrent(&clock_);
    storage_ = phone_.launch();
    storage_->loadUserDB("3");
    manager_ = std::make_unique<DraftManager>(*storage_);
  }
  // The installed pointer refers to a member of this fixture and would dangle once the fixture is
  // destroyed.
  void TearDown() override { qkl::Clock::setCurrent(nullptr); }

  qkl::FakeClock clock_;
  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<DraftManager> manager_;
  DraftManager& drafts() { return *manager_; }
};

TEST_F(DraftManagerTest, Keys) {
  EXPECT_EQ(DraftManager::getDraftKeyOfChatter("1234"), "DraftManager_Chat1234");
  EXPECT_EQ(DraftManager::getDraftKeyOfFeed(0), "DraftManager_Feed_0");
  // The unsigned id is written as a signed 64-bit number: with all 64 bits set it reads as -1.
  EXPECT_EQ(DraftManager::getDraftKeyOfFeed(UINT64_MAX), "DraftManager_Feed_-1");
  EXPECT_EQ(DraftManager::getDraftKeyOfFeedback(), "DraftManager_Feedback");
  EXPECT_EQ(DraftManager::getDraftKeyOfNotificationWithType(0), "DraftManager_Notification_Homework");
  EXPECT_EQ(DraftManager::getDraftKeyOfNotificationWithType(1), "DraftManager_Notification_School");
  EXPECT_EQ(DraftManager::getDraftKeyOfNotificationWithType(2), "DraftManager_Notification_Class");
  // Types 0 to 2 have keys; any caller passing 3 must cope with an empty result.
  EXPECT_FALSE(DraftManager::getDraftKeyOfNotificationWithType(3));
  EXPECT_EQ(DraftManager::getDraftKeyOfFeedCommentWithFeedId(-5), "DraftManager_Feed_Comment_-5");
  EXPECT_EQ(DraftManager::getDraftKeyOfFeedCommentReplyWithFeedId(8, 9), "DraftManager_Feed_8_Comment_9");
}

TEST_F(DraftManagerTest, ChatFeedbackAndPostDrafts) {
  drafts().setDraft("你好", "1234");
  EXPECT_EQ(storage_->userDB()->get<std::string>("DraftManager_Chat1234"), "你好");
  EXPECT_EQ(drafts().getDraftOfChatter("1234"), "你好");
  drafts().removeDraftOfChatter("1234");
  EXPECT_FALSE(drafts().getDraftOfChatter("1234"));

  drafts().setDraftOfFeedback("slow");
  // A missing text is ignored rather than treated as a removal, so "slow" survives.
  drafts().setDraftOfFeedback(std::nullopt);
  EXPECT_EQ(drafts().getDraftofFeedback(), "slow");

  // Id 0 is a slot of its own, not a wildcard: removing the draft of 12 below leaves it in place.
  drafts().setDraftOfFeedWithContent("class circle", {"assets://1"}, 0);
  drafts().setDraftOfFeedWithContent("activity", {}, 12);
  EXPECT_EQ(drafts().getDraftOfFeed(0)->content, "class circle");
  EXPECT_EQ(drafts().getDraftOfFeed(0)->imgUrls, std::vector<std::string>{"assets://1"});
  EXPECT_EQ(drafts().getDraftOfFeed(12)->content, "activity");
  drafts().removeDraftOfFeedWithActId(12);
  EXPECT_FALSE(drafts().getDraftOfFeed(12));
  EXPECT_TRUE(drafts().getDraftOfFeed(0));
}

TEST_F(DraftManagerTest, HomeworkDraftLivesForItsDayOnly) {
  drafts().setDraftOfNotificationWithContent("homework", {"a"}, DraftManager::kHomework);
  drafts().setDraftOfNotificationWithContent("school", {}, DraftManager::kSchoolNotice);
  clock_.advance(hours(1));
  ASSERT_TRUE(drafts().getDraftOfNotificationWithType(DraftManager::kHomework));
  // A school notice is stored without a date, so it has nothing to age by and outlives the
  // homework draft.
  EXPECT_FALSE(drafts().getDraftOfNotificationWithType(DraftManager::kSchoolNotice)->date);

  // Now 25 hours after saving, so the homework draft has outlived its day.
  clock_.advance(hours(24));
  EXPECT_FALSE(drafts().getDraftOfNotificationWithType(DraftManager::kHomework));
  // Checks the raw entry after the getter has run, since a getter that merely hid the old draft
  // would pass the line before.
  EXPECT_FALSE(storage_->userDB()->getData("DraftManager_Notification_Homework")) << "the stale draft is removed";
  EXPECT_EQ(drafts().getDraftOfNotificationWithType(DraftManager::kSchoolNotice)->content, "school");
}

// A stored date beyond what a time point holds is left out; the draft itself is kept.
TEST_F(DraftManagerTest, DamagedDateLeavesTheDraftWithoutADate) {
  // A signed 64-bit count of nanoseconds ends near 9.22e9 seconds, so 9.3e9 lies just past it,
  // while the other two are far out on either side.
  for (double seconds : {1e300, -1e300, 9.3e9}) {
    storage_->userDB()->putValue("DraftManager_Notification_Homework",
                                 qkl::ArchiveValue::map({{"content", qkl::ArchiveValue::string("homework")},
                                                         {"date", qkl::ArchiveValue::date(seconds)}}));
    auto draft = drafts().getDraftOfNotificationWithType(DraftManager::kHomework);
    ASSERT_TRUE(draft) << seconds;
    EXPECT_EQ(draft->content, "homework");
    EXPECT_FALSE(draft->date) << seconds;
  }
}

TEST_F(DraftManagerTest, EmptyCommentsLeaveTheEarlierDraft) {
  drafts().setDraftOfFeedCommentWithContent("first", 7);
  // Saving an empty text is a no-op, for comments and for replies alike; only an explicit remove
  // deletes the draft.
  drafts().setDraftOfFeedCommentWithContent("", 7);
  EXPECT_EQ(drafts().getDraftOfFeedCommentWithFeedId(7), "first");
  drafts().setDraftOfFeedCommentReplyWithContent("reply", 7, 1);
  drafts().setDraftOfFeedCommentReplyWithContent("", 7, 1);
  EXPECT_EQ(drafts().getDraftOfFeedCommentReplyWithFeedId(7, 1), "reply");
  drafts().removeDraftOfFeedCommentReplyWithFeedId(7, 1);
  EXPECT_FALSE(drafts().getDraftOfFeedCommentReplyWithFeedId(7, 1));
}

TEST_F(DraftManagerTest, NothingWithoutAUserStore) {
  drafts().setDraft("x", "1");
  storage_->userDB()->close();
  // The draft manager has to notice that the store is gone, so it cannot rely on one it saw
  // earlier.
  storage_->setUserDB(nullptr);
  EXPECT_FALSE(drafts().getDraftOfChatter("1"));
  // Without a store the write is dropped quietly, and the read after it finds nothing.
  drafts().setDraftOfNotificationWithContent("h", {}, DraftManager::kHomework);
  EXPECT_FALSE(drafts().getDraftOfNotificationWithType(DraftManager::kHomework));
}

}  // namespace
