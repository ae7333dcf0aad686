// The activity view models against the development server's activity service, with the replies
// held so that each test chooses when they arrive; and the service's own checks.

#include <gtest/gtest.h>

#include "ActivityTestServer.h"
#include "activity/ActivityTimes.h"
#include "activity/QKLActivityEditModel.h"
#include "activity/QKLActivityListViewModel.h"
#include "activity/QKLActivityStatisticsModel.h"
#include "activity/QKLActivityViewModel.h"
#include "protocol/circle/CircleTypes.h"
#include "protocol/common/CommonTypes.h"

namespace qkl::testing {
namespace {

constexpr int64_t kDay = 86400;

// Subscribes and records how the signal ended: "done" or the error's code.
template <class T>
std::shared_ptr<std::string> run(Signal<T> signal, ScopedDisposable& keep) {
  // Shared with the callbacks, which write to it after run() has returned. It reads "open" until
  // the signal ends, so a test can tell a pending request from a finished one.
  auto end = std::make_shared<std::string>("open");
  keep += signal.subscribe([](const T&) {}, [end](const Error& e) { *end = std::to_string(e.code); },
                           [end] { *end = "done"; });
  return end;
}

TEST(ActivityTimesTest, TextsAndStatesOnTheEdges) {
  struct TextCase {
    int64_t seconds;
    std::string days;
    std::string start;
  };
  // Any started hour counts as a whole one: 3600 seconds give 1 hour and 3601 give 2. 82801
  // seconds are 23 hours and 1 second, which round up to 24 hours and so read 1 day 0 hours. Zero
  // and negative values read as ended, or as 0 days 0 hours until the start.
  for (const TextCase& c : {TextCase{0, "已结束", "还有0天0小时开始"}, TextCase{-5, "已结束", "还有0天0小时开始"},
                            TextCase{1, "剩余0天1小时", "还有0天1小时开始"}, TextCase{3600, "剩余0天1小时", "还有0天1小时开始"},
                            TextCase{3601, "剩余0天2小时", "还有0天2小时开始"},
                            // Hours carry into days: never "0天24小时".
                            TextCase{82801, "剩余1天0小时", "还有1天0小时开始"}, TextCase{86399, "剩余1天0小时", "还有1天0小时开始"},
                            TextCase{86400, "剩余1天0小时", "还有1天0小时开始"}, TextCase{90000, "剩余1天1小时", "还有1天1小时开始"}}) {
    EXPECT_EQ(QKLActivityListViewModel::getDays(c.seconds), c.days) << c.seconds;
    EXPECT_EQ(QKLActivityListViewModel::getStartDays(c.seconds), c.start) << c.seconds;
  }

  struct StateCase {
    const char* what;
    int64_t start, end;
    bool showsTime, running;
    std::string text, join;
  };
  const int64_t now = kNow;
  // Both bounds are tested at the exact second. A start equal to now is already running, while an
  // end equal to now is already over. An end of 0 means there is no end, so a started activity of
  // that kind runs without a time text. The join title invites the user to take part just while
  // the activity is running.
  for (const StateCase& c : {
           StateCase{"starts in 2 hours", now + 7200, now + kDay, true, false, "还有0天2小时开始", "查看详情"},
           StateCase{"ends in 30 minutes", now - kDay, now + 1800, true, true, "剩余0天1小时", "立即参加"},
           StateCase{"ended", now - 2 * kDay, now - 1, true, false, "已结束", "查看详情"},
           StateCase{"started without end", now - kDay, 0, false, true, "", "立即参加"},
           StateCase{"starts now without end", now, 0, false, true, "", "立即参加"},
           StateCase{"ends now", now - kDay, now, true, false, "已结束", "查看详情"},
           StateCase{"a day left to the second", now - 1, now + 86399, true, true, "剩余1天0小时", "立即参加"},
       }) {
    ActivityTimeState state = activityTimeState(c.start, c.end, now);
    EXPECT_EQ(state.showsTime, c.showsTime) << c.what;
    EXPECT_EQ(state.running, c.running) << c.what;
    // When no time is shown the text has no meaning for the view, so it is left unchecked.
    if (c.showsTime) {
      EXPECT_EQ(state.timeText, c.text) << c.what;
    }
    EXPECT_EQ(state.joinTitle, c.join) << c.what;
  }
}

class ActivityListTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order, so the subscriptions in keep_ are released while the
  // server still exists.
  ActivityTestServer server_;
  ScopedDisposable keep_;
};

TEST_F(ActivityListTest, PagesRefreshesAndFailures) {
  // Enough activities for two pages.
  for (int i = 0; i < 8; ++i) {
    // Each activity starts now, has no end and goes to class 301. It is stored through call(), so
    // nothing is left in the queue or in sent when the model starts.
    auto info = std::make_shared<QKLAmusementInfo>();
    info->setActName("活动" + std::to_string(i));
    info->setStartTime(kNow);
    info->setEndTime(0);
    info->setClassList(std::make_shared<std::vector<int64_t>>(std::vector<int64_t>{301}));
    auto post = std::make_shared<QKLPostAmusementReq>();
    post->setBase(info);
    ASSERT_EQ(server_.call(post).code, 0);
  }
  QKLActivityListViewModel model(server_.services());
  std::vector<std::optional<bool>> hasMore;
  // Records changes alone. The single true expected after the first page shows that subscribing
  // did not add a value of its own.
  keep_ += model.hasMore().changes().subscribeNext([&](const std::optional<bool>& v) { hasMore.push_back(v); });

  auto first = run(model.fetchActivityList(), keep_);
  auto request = server_.last<QKLGetMyAmusementListReq>();
  ASSERT_NE(request, nullptr);
  // The first page states explicitly that it wants no banner, and it carries no cursor, which is
  // how the service knows to start at the top.
  EXPECT_TRUE(request->queryBannerIsSet());
  EXPECT_FALSE(request->queryBanner());
  EXPECT_EQ(request->context(), nullptr);
  server_.answerAll();
  EXPECT_EQ(*first, "done");
  ASSERT_EQ(model.count(), devserver::ActivityService::kPageSize);
  EXPECT_EQ(hasMore, (std::vector<std::optional<bool>>{true}));

  // A failed next page keeps the rows and the cursor: the next attempt asks for the same page.
  model.setLoadMore(true);
  auto failed = run(model.fetchActivityList(), keep_);
  // Taken while the request is still parked, to be compared with the cursor of the retry after the
  // failure.
  const auto cursor = server_.last<QKLGetMyAmusementListReq>()->context();
  ASSERT_NE(cursor, nullptr);
  server_.fail(0, Error{kAppErrorDomain, -1001, "offline", {}});
  EXPECT_EQ(*failed, "-1001");
  EXPECT_EQ(model.count(), devserver::ActivityService::kPageSize);
  // The failure publishes false although more rows exist on the server; the retry below still
  // fetches them.
  EXPECT_EQ(hasMore.back(), std::optional<bool>(false));
  run(model.fetchActivityList(), keep_);
  EXPECT_EQ(server_.last<QKLGetMyAmusementListReq>()->context()->member(), cursor->member());
  server_.answerAll();
  const size_t all = model.count();
  EXPECT_GT(all, devserver::ActivityService::kPageSize);

  // A next page overtaken by a refresh is dropped; the refresh replaces everything.
  model.setLoadMore(true);
  // Parked at index 0. The refresh sent next lands at index 1, which lets the test answer the two
  // in the opposite order.
  auto overtaken = run(model.fetchActivityList(), keep_);
  model.setLoadMore(false);
  run(model.fetchActivityList(), keep_);
  server_.answer(1);  // the refresh first
  server_.answer(0);  // then the stale page
  // To its caller an overtaken page simply finishes; it is not reported as an error.
  EXPECT_EQ(*overtaken, "done");
  // Back to one page: the refresh replaced the two loaded before, and the late page added nothing
  // to it.
  EXPECT_EQ(model.count(), devserver::ActivityService::kPageSize);
}

TEST_F(ActivityListTest, LocalDeletion) {
  QKLActivityListViewModel model(server_.services());
  run(model.fetchActivityList(), keep_);
  server_.answerAll();
  const size_t before = model.count();
  // Stops here on an empty list, where before - 1 would wrap round to a huge unsigned number.
  ASSERT_GT(before, 0u);
  // An id that is not in the list returns false and leaves the rows alone.
  EXPECT_FALSE(model.deleteActivityDataWithId(424242));
  EXPECT_EQ(model.count(), before);
  EXPECT_TRUE(model.deleteActivityDataWithId(7));
  EXPECT_EQ(model.count(), before - 1);
  for (const auto& a : model.activityList()) EXPECT_NE(a->actId(), 7);
}

class ActivityDetailTest : public ::testing::Test {
 protected:
  ActivityTestServer server_;
  ScopedDisposable keep_;
};

TEST_F(ActivityDetailTest, LoadsClassesRangeAndReadOnly) {
  QKLActivityViewModel model(server_.services(), 7);
  // Before the first reply there are no classes, and a lookup by id falls back to index 0.
  EXPECT_EQ(model.classInfoList(), nullptr);
  EXPECT_EQ(model.classIndexWithId(301), 0u);
  run(model.fetchActivity(), keep_);
  auto first = server_.last<QKLGetAmusementReq>();
  // The first fetch sends class 0 as a value that is set, which differs from leaving the field out
  // and from the -1 used for the whole activity below.
  EXPECT_TRUE(first->classIdIsSet());
  EXPECT_EQ(first->classId(), 0);
  server_.answerAll();
  ASSERT_TRUE(model.loaded());
  EXPECT_FALSE(model.isReadOnly());
  // The entry for the whole activity is put in front of the classes, so a class sits one place
  // later than in the server's list: 301 is at index 1 and 302 at index 2. Index 3 is past the end
  // and gives null.
  EXPECT_EQ(model.classTitleArray(), (std::vector<std::string>{"全部活动详情", "三年级一班", "三年级二班"}));
  EXPECT_EQ(model.classIndexWithId(302), 2u);
  EXPECT_EQ(model.classInfoForIndex(3), nullptr);

  // The whole activity sends -1; the page requests carry no class then.
  model.setSelectedClassId(model.classInfoForIndex(0)->classId());
  run(model.fetchActivity(), keep_);
  EXPECT_EQ(server_.last<QKLGetAmusementReq>()->classId(), -1);
  run(model.fetchFeedListWithActID(7), keep_);
  EXPECT_FALSE(server_.last<QKLGetFeedListReq>()->classIdIsSet());
  server_.answerAll();
  // The three demo posts of activity 7.
  EXPECT_EQ(model.rows().size(), 3u);

  // A parent of class 302 reads activity 10 of class 301 only: his rows cannot act, and the
  // server refuses a like all the same.
  server_.signInAs(kParentOf302);
  QKLActivityViewModel other(server_.services(), 10);
  run(other.fetchActivity(), keep_);
  server_.answerAll();
  EXPECT_TRUE(other.isReadOnly());
  std::vector<std::string> refused;
  // Added after the model loaded the activity but before it asks for posts. The feed is built by a
  // lambda called on the spot, because posts takes finished objects.
  server_.posts.push_back({kParentOf301, 10, [] {
                             auto feed = std::make_shared<QKLFeed>();
                             feed->setFeedId(9100);
                             feed->setCreateTime(kNow - 60);
                             feed->setUser(ActivityTestServer::userInfo(kParentOf301));
                             return feed;
                           }()});
  run(other.fetchFeedListWithActID(10), keep_);
  server_.answerAll();
  // The count is asserted first, since the next line reads rows()[0].
  ASSERT_EQ(other.rows().size(), 1u);
  EXPECT_FALSE(other.rows()[0].canEditFeed);
  other.sendFeedAction(0, 9100, [&](const Error& e) { refused.push_back(e.reason); });
  server_.answerAll();
  // One refusal is expected, and its reason must be the very tip the model defines, so that the
  // user reads the same words from either side.
  EXPECT_EQ(refused, (std::vector<std::string>{QKLActivityViewModel::kReadOnlyTip}));
}

TEST_F(ActivityDetailTest, ListsKeepTheirPagesAndAStalePageIsDropped) {
  QKLActivityViewModel model(server_.services(), 7);
  run(model.fetchFeedListWithActID(7), keep_);
  EXPECT_EQ(server_.last<QKLGetFeedListReq>()->feedListType(), 0);
  server_.answerAll();
  // A copy, not a reference: rows() changes with the selected list, and the ids are compared after
  // switching away and back.
  const auto newest = model.rows();
  ASSERT_EQ(newest.size(), 3u);

  int refreshed = 0;
  // The callback asks the caller to load. It runs when the chosen list has no page yet, as here,
  // and stays silent once the list has been loaded, as at the end of the test.
  model.switchDataWithFeedType(1, [&] { ++refreshed; }, false);
  EXPECT_EQ(refreshed, 1);  // the hot list was never loaded
  EXPECT_TRUE(model.rows().empty());
  run(model.fetchFeedListWithActID(7), keep_);
  EXPECT_EQ(server_.last<QKLGetFeedListReq>()->feedListType(), 1);
  // The user goes back before the hot page arrives: it does not reach the rows.
  model.switchDataWithFeedType(0, nullptr, false);
  EXPECT_EQ(model.rows().size(), 3u);
  // The hot page arrives while the newest list is shown. It is stored for its own list, so the
  // visible rows keep their first post, and the later switch to the hot list finds it ready.
  server_.answerAll();
  EXPECT_EQ(model.rows()[0].feed->feedId(), newest[0].feed->feedId());
  model.switchDataWithFeedType(1, [&] { ++refreshed; }, false);
  EXPECT_EQ(refreshed, 1);  // kept now
  // The hot list puts the post with 5 likes first.
  EXPECT_EQ(model.rows()[0].feed->likeCount(), 5);  // hot order
}

TEST_F(ActivityDetailTest, DeletionBroadcastsBeforeItAnswers) {
  QKLActivityViewModel model(server_.services(), 7);
  std::vector<std::string> order;
  // Both subscriptions write to the same vector, so its order is the order in which the two events
  // happened.
  keep_ += server_.manager->deleteActivitySubject().signal().subscribeNext(
      [&](const std::optional<int64_t>& id) { order.push_back("broadcast " + std::to_string(id.value_or(0))); });
  keep_ += model.deleteActivityWithId(7).subscribe([&](const int64_t& id) { order.push_back("answer " + std::to_string(id)); },
                                                   [](const Error&) {}, [] {});
  server_.answerAll();
  // The broadcast comes first, so by the time the caller of the deletion gets its answer, other
  // subscribers have already heard of it.
  EXPECT_EQ(order, (std::vector<std::string>{"broadcast 7", "answer 7"}));

  // Only the author deletes: the staff's activity 11 stays.
  auto refused = run(model.deleteActivityWithId(11), keep_);
  server_.answerAll();
  EXPECT_EQ(*refused, std::to_string(devserver::ActivityService::kNotAllowed));
  // Still the two entries from activity 7: a refused deletion must not broadcast, or there would
  // be a third.
  EXPECT_EQ(order.size(), 2u);
}

TEST(ActivityPhotoRowsTest, RowsByCount) {
  struct Case {
    size_t photos;
    std::vector<size_t> perRow;
    double height;
  };
  // Four photos form two rows of two instead of three and one; the other counts fill rows of
  // three. With arguments 320 and 10, two columns give (320 + 10) / 2 = 165 and three give 330 / 3
  // = 110, while a single photo gets 320 without the extra 10.
  for (const Case& c : {Case{0, {}, 0}, Case{1, {1}, 320}, Case{2, {2}, 165}, Case{3, {3}, 110}, Case{4, {2, 2}, 165},
                        Case{5, {3, 2}, 110}, Case{7, {3, 3, 1}, 110}}) {
    std::vector<std::string> urls;
    for (size_t i = 0; i < c.photos; ++i) urls.push_back("u" + std::to_string(i));
    auto rows = activityPhotoRows(urls, 320, 10);
    std::vector<size_t> perRow;
    for (const auto& row : rows) {
      perRow.push_back(row.urls.size());
      // Checked on each row, so a short last row, such as the single photo of seven, has the same
      // height as the full ones. With no photos there is no row to check.
      EXPECT_EQ(row.height, c.height) << c.photos;
    }
    EXPECT_EQ(perRow, c.perRow) << c.photos;
  }
}

class ActivityEditTest : public ::testing::Test {
 protected:
  // Each test gets a fresh server signed in as the teacher, so changes made to the demo activities
  // do not carry over to the next test.
  ActivityTestServer server_;
  ScopedDisposable keep_;
};

TEST_F(ActivityEditTest, PublishesWithIdsAndBroadcastsFirst) {
  QKLActivityEditModel model(server_.services());
  // With nothing selected the summary is a hint to choose a class, and it is flagged as a warning
  // until a class is chosen.
  EXPECT_EQ(model.selectedReciverNames(), "尚未选择班级");
  EXPECT_TRUE(model.summaryIsWarning());
  // The link text in the middle is not a class. It is skipped both in the joined names and in the
  // ids sent later.
  model.setSelectedRecivers({ActivityTestServer::classInfo(301), std::make_shared<QKLLinkText>(), ActivityTestServer::classInfo(302)});
  EXPECT_EQ(model.selectedReciverNames(), "三年级一班、三年级二班");
  EXPECT_FALSE(model.summaryIsWarning());

  std::vector<std::string> order;
  // Logs to the same vector as the answer below, to show which comes first.
  keep_ += server_.manager->createActivitySubject().signal().subscribeNext(
      [&](const std::shared_ptr<QKLShare>& share) { order.push_back("broadcast " + share->jumpUrl().value_or("")); });
  auto info = std::make_shared<QKLAmusementInfo>();
  info->setActName("植树节");
  info->setStartTime(kNow);
  info->setEndTime(kNow + 3 * kDay);
  info->setContent(std::make_shared<QKLLinkText>());
  keep_ += model.submitActivity(info, nullptr).subscribe(
      [&](const std::shared_ptr<QKLShare>& share) { order.push_back("share " + share->jumpUrl().value_or("")); },
      [](const Error&) {}, [] {});
  server_.answerAll();
  ASSERT_EQ(order.size(), 2u);
  // rfind with position 0 tests for a prefix. The id that follows is assigned by the service, so
  // it is not spelled out.
  EXPECT_EQ(order[0].rfind("broadcast qkl://activity?activityId=", 0), 0u);
  // Swapping the leading word must give the second entry, which proves that the broadcast and the
  // answer carry the same link.
  EXPECT_EQ(order[1], "share" + order[0].substr(std::string("broadcast").size()));
  // The test never set a class list: submitActivity wrote the selected ids into the caller's own
  // object.
  ASSERT_NE(info->classList(), nullptr);
  EXPECT_EQ(*info->classList(), (std::vector<int64_t>{301, 302}));

  // A parent may not publish.
  server_.signInAs(kParentOf302);
  // The same model and form are reused. The service sees the user signed in when the request is
  // answered, so the new sign-in alone turns success into a refusal.
  auto refused = run(model.submitActivity(info, nullptr), keep_);
  server_.answerAll();
  EXPECT_EQ(*refused, std::to_string(devserver::ActivityService::kNotAllowed));
}

TEST_F(ActivityEditTest, ModifyBroadcastsTheRepliedIdAndKeepsTheCover) {
  QKLActivityEditModel model(server_.services());
  auto before = server_.service().activity(7);
  // Takes the classes from the activity itself, so the content text is the one thing that differs
  // in the check below.
  model.setSelectedReciverWithAmusement(before);
  std::vector<std::optional<int64_t>> updates;
  keep_ += server_.manager->updateActivitySubject().signal().subscribeNext([&](const std::optional<int64_t>& id) { updates.push_back(id); });
  auto info = std::make_shared<QKLAmusementInfo>();
  info->setActName(before->actName());
  info->setStartTime(before->startTime());
  info->setEndTime(before->endTime());
  auto text = std::make_shared<QKLLinkText>();
  text->setText("新的内容");
  info->setContent(text);
  // Relies on demo activity 7 having a cover; the optional must hold a value to be dereferenced.
  info->setPhotoURL(*before->photoURL());
  EXPECT_TRUE(model.hasContentChanged(*info, false, *before));
  // No new picture is passed, so the stored cover has to survive through the URL copied into the
  // form.
  auto done = run(model.updateActivity(info, nullptr, 7), keep_);
  server_.answerAll();
  EXPECT_EQ(*done, "done");
  // One broadcast, with a value: the id comes from the reply and has to match the activity that
  // was changed.
  EXPECT_EQ(updates, (std::vector<std::optional<int64_t>>{7}));
  auto after = server_.service().activity(7);
  EXPECT_EQ(after->content()->text(), "新的内容");
  EXPECT_EQ(after->photoURL(), before->photoURL());

  // Somebody else's activity is refused.
  server_.signInAs(kParentOf301);
  // This parent belongs to class 301, which activity 7 includes, so being able to see an activity
  // is not enough to change it.
  auto refused = run(model.updateActivity(info, nullptr, 7), keep_);
  server_.answerAll();
  EXPECT_EQ(*refused, std::to_string(devserver::ActivityService::kNotAllowed));
}

TEST_F(ActivityEditTest, ClassesFromASourceThatStaysOpenStillComplete) {
  // The app's class list answers from its cache and never completes; the form waits for completion.
  ActivityServices services = server_.services();
  // Replaces the class source in this copy of the services. It sends its list during subscription
  // and never completes, so completion has to come from the model.
  services.fetchClasses = [] {
    return Signal<ActivityServices::ClassList>::create([](const Subscriber<ActivityServices::ClassList>& s) {
      auto graduated = ActivityTestServer::classInfo(303);
      s.sendNext({ActivityTestServer::classInfo(301), graduated});
      return Disposable();
    });
  };
  QKLActivityEditModel model(services);
  bool completed = false;
  keep_ += model.fetchReciverList().subscribe([](const bool&) {}, [](const Error&) {}, [&] { completed = true; });
  // No answerAll() is needed, because the source answers at once and does not go through the
  // parked sender.
  EXPECT_TRUE(completed);
  // Class 303 is graduated, so it is left out of the choices, but the model remembers that such a
  // class was there.
  EXPECT_EQ(model.reciverCount(), 1u);
  EXPECT_TRUE(model.hasGraguateClasses());
}

TEST_F(ActivityEditTest, UnsavedInputAndChanges) {
  QKLActivityEditModel model(server_.services());
  // The form starts with today's date, so that value alone must not count as input.
  const std::string today = QKLActivityEditModel::dateChangToString(kNow);
  EXPECT_FALSE(model.hasUnSavedTheme("", today, "", "", false));
  // Each kind of input is tried alone: a theme, then the flag, then a selected class. Any one of
  // them is enough to count as unsaved.
  EXPECT_TRUE(model.hasUnSavedTheme("植", today, "", "", false));
  EXPECT_TRUE(model.hasUnSavedTheme("", today, "", "", true));
  model.setSelectedRecivers({ActivityTestServer::classInfo(301)});
  EXPECT_TRUE(model.hasUnSavedTheme("", today, "", "", false));

  auto activity = server_.service().activity(10);  // no cover, class 301
  // A new model, so the class selected above does not leak into the comparison.
  QKLActivityEditModel edit(server_.services());
  edit.setSelectedReciverWithAmusement(activity);
  auto form = std::make_shared<QKLAmusementInfo>();
  form->setActName(activity->actName());
  form->setStartTime(activity->startTime());
  form->setEndTime(activity->endTime());
  auto text = std::make_shared<QKLLinkText>();
  text->setText(activity->content()->text());
  form->setContent(text);
  // The form has no class list, yet nothing counts as changed: the classes are compared through
  // the model's selection, which was taken from the activity.
  EXPECT_FALSE(edit.hasContentChanged(*form, false, *activity));
  EXPECT_TRUE(edit.hasContentChanged(*form, true, *activity));
  edit.setSelectedRecivers({ActivityTestServer::classInfo(302)});
  // One class was swapped for another, so the number of classes is still one; comparing counts
  // would miss this change.
  EXPECT_TRUE(edit.hasContentChanged(*form, false, *activity));
}

TEST_F(ActivityEditTest, LimitsCutAtCharacterBoundaries) {
  const std::string face = "\xF0\x9F\x98\x80";  // two UTF-16 units
  std::string theme(23, 'a');
  // 23 letters plus a character of two units make 25, one over the limit of 24. Cutting at 24
  // would split the character, so it is dropped whole and 23 letters remain.
  theme += face;
  EXPECT_EQ(QKLActivityEditModel::limitTheme(theme), std::string(23, 'a'));
  // Each of these characters takes three bytes in UTF-8 but a single UTF-16 unit, so 24 of them
  // are kept. A limit counted in bytes would keep far fewer.
  std::string long30;
  for (int i = 0; i < 30; ++i) long30 += "字";
  std::string first24;
  for (int i = 0; i < 24; ++i) first24 += "字";
  EXPECT_EQ(QKLActivityEditModel::limitTheme(long30), first24);
  EXPECT_EQ(QKLActivityEditModel::limitText(std::string(1200, 'x')).size(), 1000u);

  QKLActivityEditModel model(server_.services());
  // Despite its name, the value returned is the last day of the year that getYearString() gives.
  const auto last = model.getMinimumDate();
  EXPECT_EQ(QKLActivityEditModel::dateChangToString(last), model.getYearString() + "-12-31");
  // Text that is not a date yields no value instead of some default day.
  EXPECT_EQ(QKLActivityEditModel::changToDate("not a day"), std::nullopt);
}

TEST(ActivityStatisticsRatioTest, TextsReadAsRatios) {
  struct Case {
    std::optional<std::string> text;
    float ratio;
  };
  // The text is a percentage: "85" becomes 85 / 100 = 0.85. Results are held between 0 and 1, so
  // "150" gives 1 and "-3" gives 0. The whole text must be a number: "85%" gives 0, not 0.85, as
  // do empty and absent texts.
  for (const Case& c : {Case{"85", 0.85f}, Case{"0", 0}, Case{"100", 1}, Case{"150", 1}, Case{"-3", 0}, Case{"abc", 0},
                        Case{"85%", 0}, Case{std::nullopt, 0}, Case{"", 0}}) {
    EXPECT_FLOAT_EQ(QKLActivityStatisticsModel::ratioOf(c.text), c.ratio) << c.text.value_or("(none)");
  }
}

TEST(ActivityStatisticsTest, StaffOnlyAndARefreshReplacesAppendedPages) {
  // Declared first and so destroyed last, because the model's services call back into it.
  ActivityTestServer server(kStaff);
  ScopedDisposable keep;
  QKLActivityStatisticsModel model(server.services());
  run(model.getAmusementStatistics(), keep);
  server.answerAll();
  ASSERT_EQ(model.amusementCount(), 6u);
  EXPECT_EQ(model.totalAmusementCount(), 6);
  // Index 6 is one past the last of six rows and gives null instead of failing.
  EXPECT_EQ(model.getAmument(6), nullptr);
  auto seven = model.getAmument(5);
  EXPECT_EQ(seven->actId(), 7);
  // The count arrives as text, hence the comparison with a string.
  EXPECT_EQ(seven->participationClassesCount(), std::optional<std::string>("2"));

  // The list shrinks under the cursor: the next page's reply asks for a refresh and replaces the
  // list instead of being appended to it.
  auto removed = std::make_shared<QKLDelAmusementReq>();
  removed->setActId(12);
  // Deleted behind the model's back through call(), so the model still holds the cursor and total
  // of the longer list. The staff user may do this as the author of activity 12.
  ASSERT_EQ(server.call(removed).code, 0);
  model.setLoadMore(true);
  run(model.getAmusementStatistics(), keep);
  server.answerAll();
  // Six less the deleted one. Appending would have kept the six old rows and given at least six.
  EXPECT_EQ(model.amusementCount(), 5u);
  EXPECT_EQ(model.totalAmusementCount(), 5);

  server.signInAs(kParentOf301);
  model.setLoadMore(false);
  auto refused = run(model.getAmusementStatistics(), keep);
  server.answerAll();
  EXPECT_EQ(*refused, std::to_string(devserver::ActivityService::kNotAllowed));
  // A refused refresh leaves the rows that were already loaded.
  EXPECT_EQ(model.amusementCount(), 5u);
}

TEST(ActivityServiceTest, RefusesPostsOutsideTheDaysAndOfReadOnlyUsers) {
  ActivityTestServer server(kParentOf301);
  struct Case {
    int64_t user;
    int64_t actId;
    int32_t code;
  };
  // The order of the checks shows in activity 9: it is outside its days for the teacher, yet the
  // parent is told it is read-only, so that refusal comes first. The first case expects the code
  // call() gives when the service does not take the request, because an acceptable post is left to
  // the circle.
  for (const Case& c : {Case{kParentOf301, 7, -9404},  // running, in range: the circle stores it
                        Case{kParentOf301, 8, devserver::ActivityService::kOutOfDays},
                        Case{kParentOf302, 10, devserver::ActivityService::kReadOnly},
                        Case{kParentOf301, 9, devserver::ActivityService::kReadOnly},
                        Case{kTeacher, 9, devserver::ActivityService::kOutOfDays},
                        Case{kTeacher, 999, devserver::ActivityService::kNoActivity}}) {
    // call() uses the signed-in user, so the switch has to come before it.
    server.signInAs(c.user);
    auto post = std::make_shared<QKLPostFeedReq>();
    post->setActId(c.actId);
    EXPECT_EQ(server.call(post).code, c.code) << c.user << " " << c.actId;
  }
}

// The demo's covers and post photos are all named for the storage the development server fills:
// every picture the service answers lies under its picture base and is one of those names.
TEST(ActivityServiceTest, EveryDemoPictureItAnswersIsOneItNames) {
  ActivityTestServer server(kTeacher);
  const std::vector<std::string> names = server.service().pictureNames();
  const std::string base = devserver::ActivityService::Options{}.pictureBase;
  // The base must be the prefix, and what follows it must equal a listed name exactly.
  auto named = [&](const std::string& url) {
    return url.rfind(base, 0) == 0 && std::find(names.begin(), names.end(), url.substr(base.size())) != names.end();
  };
  int pictures = 0;
  for (int64_t actId : {7, 8, 9, 10, 11}) {
    auto one = std::make_shared<QKLGetAmusementReq>();
    one->setActId(actId);
    auto reply = std::dynamic_pointer_cast<QKLGetAmusementRsp>(server.call(one).body);
    // A refusal carries no reply of this type, so the cast gives null and the test stops before
    // using it.
    ASSERT_TRUE(reply && reply->amusement()) << actId;
    // A cover is optional; an activity without one adds nothing to the count.
    if (auto cover = reply->amusement()->photoURL()) {
      EXPECT_TRUE(named(*cover)) << *cover;
      ++pictures;
    }
    auto feeds = std::make_shared<QKLGetFeedListReq>();
    feeds->setActId(actId);
    auto list = std::dynamic_pointer_cast<QKLGetFeedListRsp>(server.call(feeds).body);
    ASSERT_TRUE(list) << actId;
    // An absent list is read as an empty one. The same holds for the photos of a post.
    for (const auto& feed : list->feedList() ? *list->feedList() : std::vector<std::shared_ptr<QKLFeed>>{}) {
      for (const std::string& photo : feed->photoList() ? *feed->photoList() : std::vector<std::string>{}) {
        EXPECT_TRUE(named(photo)) << photo;
        ++pictures;
      }
    }
  }
  // Keeps the next check from passing on nothing, as 0 == 0 would if no pictures were answered.
  EXPECT_GT(pictures, 5);
  // Looks at the other direction: a listed name that no activity answers would make the counts
  // differ.
  EXPECT_EQ(static_cast<size_t>(pictures), names.size());
}

// An activity lists the circle's post as it stands now (likes and comments made since it was
// written; gone once deleted), and its figure of likes counts every like, the demo posts' too.
TEST(ActivityServiceTest, ServesTheCirclesLivePostAndCountsEveryLike) {
  // This test joins the real message server and circle instead of the helper's fixed posts, since
  // it is about changes made in the circle. They are declared in order of dependence: the circle
  // refers to messages, and the activity service is built over both.
  devserver::MessageServer messages(devserver::MessageServer::Options{});
  devserver::CircleService circle([&messages](int64_t id) { return messages.data().userInfo(id); });
  circle.setDemoData(&messages.data());
  devserver::ActivityService activities(devserver::ActivityService::over(messages, circle));
  auto list = [&](int64_t viewer) {
    auto request = std::make_shared<QKLGetFeedListReq>();
    request->setActId(7);
    auto answered = activities.handle(request->command(), request->encode(), viewer);
    auto reply = answered ? std::dynamic_pointer_cast<QKLGetFeedListRsp>(answered->body) : nullptr;
    // A refusal, an unserved request and an absent list all come back as an empty list.
    return reply && reply->feedList() ? *reply->feedList() : std::vector<std::shared_ptr<QKLFeed>>{};
  };
  auto likes = [&] {
    auto request = std::make_shared<QKLGetAmusementReq>();
    request->setActId(7);
    auto answered = activities.handle(request->command(), request->encode(), kTeacher);
    auto reply = answered ? std::dynamic_pointer_cast<QKLGetAmusementRsp>(answered->body) : nullptr;
    // -1 stands for no usable reply, so that a failed request is not mistaken for an activity with
    // no likes.
    return reply && reply->amusement() ? reply->amusement()->likeCount() : int64_t{-1};
  };
  // In the calls below, type 0 likes a post, 1 takes the like back and 2 deletes the post.
  auto act = [&](int32_t type, int64_t id, int64_t user) {
    auto request = std::make_shared<QKLPostFeedActionReq>();
    request->setActionType(type);
    request->setActionId(id);
    // As the message server asks: the activity first, then the circle.
    auto answered = activities.handle(request->command(), request->encode(), user);
    // The circle is asked just when the activity service does not take the request. A refusal
    // counts as taking it and ends there.
    if (!answered) circle.answer(request->command(), request->encode(), user);
  };

  auto post = std::make_shared<QKLPostFeedReq>();
  auto text = std::make_shared<QKLLinkText>();
  text->setText("为活动写的");
  post->setContent(text);
  post->setActId(7);
  // Written to the circle directly. The activity id on the post is what links it to activity 7.
  const auto stored = circle.handle(post->command(), post->encode(), kParentOf301);
  ASSERT_EQ(stored.code, 0) << stored.message;
  const int64_t feedId = stored.body->feed()->feedId();
  // Asks the service again on each call, so it sees the present state for that viewer, and null
  // once the post is gone.
  auto find = [&](int64_t viewer) -> std::shared_ptr<QKLFeed> {
    for (const auto& feed : list(viewer)) {
      if (feed->feedId() == feedId) return feed;
    }
    return nullptr;
  };
  ASSERT_TRUE(find(kTeacher));
  // Measured after the new post exists but before anyone likes it, so the later figures are
  // offsets from the demo posts' likes.
  const int64_t before = likes();

  act(0, feedId, kTeacher);
  auto seen = find(kTeacher);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->likeCount(), 1) << "the like made after it was written";
  EXPECT_TRUE(seen->isLiked());
  EXPECT_FALSE(find(kParentOf301)->isLiked()) << "as each viewer sees it";
  EXPECT_EQ(likes(), before + 1);

  const auto demo = list(kTeacher).back();
  // The last post listed must be a demo one, or the likes below would go to the new post again.
  ASSERT_NE(demo->feedId(), feedId);
  act(0, demo->feedId(), kTeacher);
  act(0, demo->feedId(), kTeacher);
  // The new post's like makes before + 1 and the demo post's makes before + 2; repeating the
  // second like adds nothing.
  EXPECT_EQ(likes(), before + 2) << "one like per user";
  act(1, demo->feedId(), kTeacher);
  // Taking back the demo post's like leaves just the one on the new post.
  EXPECT_EQ(likes(), before + 1);

  act(2, feedId, kParentOf301);  // the author deletes it
  EXPECT_FALSE(find(kTeacher));
  EXPECT_EQ(likes(), before) << "its like goes with it";
}

}  // namespace
}  // namespace qkl::testing
