// The unified notice list model: merging pages, the cache, confirming and deleting by kind, posted
// notices, and replies that come too late.

#include "notices/QKLUnifiedNoticeViewModel.h"

#include <gtest/gtest.h>

#include "NoticesTesting.h"
#include "addressbook/AddressBookTesting.h"
#include "channels/QKLChannelCenter.h"
#include "platform/FixedTextMeasurer.h"
#include "storage/StorageTestSupport.h"

namespace qkl::testing {
namespace {

class UnifiedNoticeTest : public ::testing::Test {
 protected:
  // The user's store has to be open before a list model is made, because a new model takes its
  // first rows from the cache there.
  UnifiedNoticeTest() {
    storage_ = phone_.launch();
    storage_->loadUserDB("20001");
  }

  // Storage and channels are handed over as plain pointers that the fixture keeps owning, while
  // the user is looked up through the lambda at each call.
  NoticeServices services() {
    NoticeServices s;
    s.send = sender_.sender();
    s.storage = storage_.get();
    s.currentUser = [this] { return user_; };
    s.channels = &channels_;
    s.metrics = {std::make_shared<FixedTextMeasurer>(), 375};
    return s;
  }
  std::shared_ptr<QKLUnifiedNoticeViewModel> make(bool unchecked = false) {
    return QKLUnifiedNoticeViewModel::initWithUnchecked(unchecked, services());
  }
  // Fetches a page and answers it with `reply`; the fetch's error, if any.
  std::optional<Error> load(QKLUnifiedNoticeViewModel& model, bool more, std::shared_ptr<QKLGetNoticeListByAPPRsp> reply) {
    // The flag comes before the signal, since it decides whether the request is for a first page
    // or carries the cursor of the last reply.
    model.setLoadMore(more);
    std::optional<Error> failed;
    // A null signal would mean that an earlier one is still handed out; here each load is answered
    // before the next begins, so one is expected.
    auto fetch = model.fetchNotificationSignal();
    EXPECT_TRUE(fetch);
    fetch->subscribe([](const bool&) {}, [&failed](const Error& e) { failed = e; });
    sender_.reply(reply);
    return failed;
  }
  // Rows are compared as kind and id together, because a class notice and a school notice may
  // carry the same id and would look alike by id alone.
  static std::vector<std::pair<bool, int64_t>> rowsOf(const QKLUnifiedNoticeViewModel& model) {
    std::vector<std::pair<bool, int64_t>> rows;
    for (const auto& row : *model.noticeCellModelArray()) rows.emplace_back(row->isSchoolNotice(), row->dataId());
    return rows;
  }

  // Declared before the storage launched from it, so it is destroyed after that storage.
  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> storage_;
  ScriptedSender sender_;
  QKLChannelCenter channels_;
  std::shared_ptr<QKLUserInfo> user_ = userInfo(20001, "王老师");
};

// Class notice 1 and school notice 1 share an id on purpose: merging by id alone would lose one of
// them. The second page then appends class notice 2 behind both.
TEST_F(UnifiedNoticeTest, PagesMergeIntoOneCachedListWithOneCursorPerKind) {
  auto model = make();
  ASSERT_FALSE(load(*model, false, page({classNotice(1, 20001, 3), schoolNotice(1, 20003, 1)}, true, 4)));
  auto first = std::dynamic_pointer_cast<QKLGetNoticeListByAPPReq>(sender_.requests.at(0));
  ASSERT_TRUE(first);
  EXPECT_FALSE(first->contextIsSet()) << "a first page sends no cursor";
  EXPECT_FALSE(first->isMyUncheckedIsSet());
  EXPECT_EQ(model->hasMore(), true);

  ASSERT_FALSE(load(*model, true, page({classNotice(2, 20002, 2)}, false, 0)));
  auto second = std::dynamic_pointer_cast<QKLGetNoticeListByAPPReq>(sender_.requests.at(1));
  ASSERT_TRUE(second->context());
  // The reply's cursor is sent back as received; "after" is what the first page carried.
  EXPECT_EQ(second->context()->noticeContext()->member(), "after") << "the last reply's cursor, unchanged";
  EXPECT_EQ(rowsOf(*model), (std::vector<std::pair<bool, int64_t>>{{false, 1}, {true, 1}, {false, 2}}));
  EXPECT_EQ(model->uncheckCount(), 4) << "a later page reporting 0 keeps the count";
  EXPECT_EQ(model->hasMore(), false);

  // The next screen starts from the cache, ids included, and acts on its rows.
  auto restored = make();
  EXPECT_EQ(rowsOf(*restored), rowsOf(*model));
  EXPECT_EQ(restored->uncheckCount(), 4);
  EXPECT_FALSE(restored->loadMore()) << "a new screen starts at the first page";
  // A restored row still leads back to its notice, so the cache holds the notices' ids and
  // contents and not just what the cell draws.
  EXPECT_TRUE(restored->noticeByCellModel(*restored->cellModelForIndexpath(1)));
  // Three rows are held, so 3 is the first index past the end; it and -1 give null, and callers
  // must check for that.
  EXPECT_FALSE(restored->cellModelForIndexpath(3));
  EXPECT_FALSE(restored->cellModelForIndexpath(-1));
}

TEST_F(UnifiedNoticeTest, ReplyFieldsFollowTheMergeRules) {
  // The steps run in order on one model, and each expectation includes what earlier steps left
  // behind. Moving or dropping a step changes the numbers of those after it.
  struct Step {
    bool more;
    std::shared_ptr<QKLGetNoticeListByAPPRsp> reply;
    size_t rows;
    int64_t uncheck;
    std::optional<std::string> tip;
    bool showTip;
  };
  // Changes the reply it was given and returns the same object, so calls can be nested in the
  // table. withBuy works the same way.
  auto withTip = [](std::shared_ptr<QKLGetNoticeListByAPPRsp> r, std::string text) {
    r->setTip(tip(std::move(text)));
    return r;
  };
  auto withBuy = [](std::shared_ptr<QKLGetNoticeListByAPPRsp> r) {
    r->setBuyUrl(std::string("https://127.0.0.1:8444/buy"));
    return r;
  };
  const Step steps[] = {
      {false, withTip(page({classNotice(1, 2, 1)}, true, 1, 2), "开通提示"), 1, 1, "开通提示", true},
      {true, page({classNotice(2, 2, 1)}, true, 0, 2), 2, 1, "开通提示", true},  // a later page keeps the tip
      {true, withTip(page({}, true, 0, 2), ""), 2, 1, "开通提示", true},         // an empty tip is no tip
      {false, page({classNotice(3, 2, 2)}, true, 0, 0), 1, 0, std::nullopt, false},  // a first page clears both
      {false, withBuy(page({classNotice(4, 2, 1)}, false, 3, 1)), 0, 3, std::nullopt, false},  // not opened: empty
  };
  auto model = make();
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    ASSERT_FALSE(load(*model, s.more, s.reply));
    EXPECT_EQ(static_cast<size_t>(model->notificationCount()), s.rows);
    EXPECT_EQ(model->uncheckCount(), s.uncheck);
    // A model without a tip and one whose tip has no content both compare as nullopt here;
    // needShowTip is checked separately.
    EXPECT_EQ(model->tip() ? model->tip()->content() : std::nullopt, s.tip);
    EXPECT_EQ(model->needShowTip(), s.showTip);
  }
  // The last step's values: its page reported privilege status 1 and had the purchase address
  // added, and its one notice was not listed.
  EXPECT_EQ(model->buyUrl(), "https://127.0.0.1:8444/buy");
  EXPECT_EQ(model->privilegeStatus(), 1);
}

// Class notice 7 and school notice 7 sit side by side, so each action shows whether it matches by
// kind as well as id. The unconfirmed count starts at 5 and is followed through to 3.
TEST_F(UnifiedNoticeTest, ConfirmingAndDeletingTouchOnlyTheirKindAndCountOnce) {
  auto model = make();
  ASSERT_FALSE(load(*model, false, page({classNotice(7, 20002, 1), schoolNotice(7, 20003, 1), classNotice(8, 20001, 3)}, true, 5)));
  std::vector<int64_t> announced;
  // Subscribed before the first confirmation, so that the list of announced ids holds that one,
  // and a second announcement by then would show as an extra 7.
  Disposable heard = model->uncheckNoticeChanged().signal().subscribeNext(
      [&announced](const std::shared_ptr<QKLNoticeCellModel>& row) { announced.push_back(row->dataId()); });

  bool done = false;
  // Row 1 is the school notice. Its confirmation goes out on subscribing, and the row and count
  // change only with the reply: button style 1 becomes 2 and the count falls from 5 to 4.
  model->confirmNoticeWithCellModel(model->cellModelForIndexpath(1)).subscribe([](const bool&) {}, [](const Error&) {}, [&done] { done = true; });
  auto confirm = std::dynamic_pointer_cast<QKLConfirmSchoolNoticeReq>(sender_.requests.back());
  ASSERT_TRUE(confirm) << "a school notice is confirmed with its own request";
  EXPECT_EQ(confirm->noticeId(), 7);
  sender_.reply(std::make_shared<QKLConfirmSchoolNoticeRsp>());
  EXPECT_TRUE(done);
  EXPECT_EQ(model->cellModelForIndexpath(1)->rightButtonStyle(), 2);
  EXPECT_EQ(model->cellModelForIndexpath(0)->rightButtonStyle(), 1) << "the class notice with the same id stays";
  EXPECT_EQ(model->uncheckCount(), 4);
  EXPECT_EQ(announced, std::vector<int64_t>{7});

  // Told again (the unchecked list's block after its own confirmation): no second fall.
  model->changeNoticeStatusToFinishedWithCellModel(*model->cellModelForIndexpath(1));
  EXPECT_EQ(model->uncheckCount(), 4);
  // A notice on a later page counts off once.
  QKLNoticeCellModel later;
  later.setDataId(99);
  // Id 99 matches no loaded row, so there is no button style to show that it was already counted.
  // The model must remember it by itself: 4 falls to 3 on the first call and stays there on the
  // second.
  model->changeNoticeStatusToFinishedWithCellModel(later);
  model->changeNoticeStatusToFinishedWithCellModel(later);
  EXPECT_EQ(model->uncheckCount(), 3);

  // Row 0 is class notice 7, which goes out as an action with type 1 and the notice's id instead
  // of the school notice's request.
  model->confirmNoticeWithCellModel(model->cellModelForIndexpath(0)).subscribe([](const bool&) {}, [](const Error&) {});
  auto action = std::dynamic_pointer_cast<QKLPostOAActionReq>(sender_.requests.back());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->actionType(), 1);
  EXPECT_EQ(action->actionId(), 7);
  sender_.fail(Error{kAppErrorDomain, 500, "服务器错误", {}});
  EXPECT_EQ(model->cellModelForIndexpath(0)->rightButtonStyle(), 1) << "a failed confirmation changes nothing";

  model->deleteNotificationWithCellModel(model->cellModelForIndexpath(0)).subscribe([](const bool&) {}, [](const Error&) {});
  auto del = std::dynamic_pointer_cast<QKLDelNoticeReq>(sender_.requests.back());
  ASSERT_TRUE(del);
  EXPECT_TRUE(del->insteadOfUserIdIsSet());
  // The field is set explicitly to 0; leaving it out would send a different message, hence the
  // check of the set flag as well as the value.
  EXPECT_EQ(del->insteadOfUserId(), 0);
  sender_.reply(std::make_shared<QKLDelNoticeRsp>());
  // Only class notice 7 is gone. Removal by id alone would have taken school notice 7 with it and
  // left a single row.
  EXPECT_EQ(rowsOf(*model), (std::vector<std::pair<bool, int64_t>>{{true, 7}, {false, 8}}));
}

TEST_F(UnifiedNoticeTest, RowsWithoutIdsOfferNoAction) {
  auto model = make();
  // A row straight from its constructor has no id, so both actions must answer with an error
  // through the signal and not send a request for id 0.
  auto row = std::make_shared<QKLNoticeCellModel>();  // as read from an archive without ids
  std::optional<Error> confirmError;
  std::optional<Error> deleteError;
  model->confirmNoticeWithCellModel(row).subscribe([](const bool&) {}, [&](const Error& e) { confirmError = e; });
  model->deleteNotificationWithCellModel(row).subscribe([](const bool&) {}, [&](const Error& e) { deleteError = e; });
  EXPECT_TRUE(confirmError);
  EXPECT_TRUE(deleteError);
  EXPECT_TRUE(sender_.requests.empty()) << "nothing about notice 0 reaches the server";
}

// Two ways a reply can arrive too late: the signed-in user's store has been swapped, or the model
// itself has been destroyed.
TEST_F(UnifiedNoticeTest, RepliesAfterTheUserChangedAreDropped) {
  auto model = make();
  model->setLoadMore(false);
  auto fetch = model->fetchNotificationSignal();
  ASSERT_TRUE(fetch);
  // The first signal has not been subscribed yet, and until it is the model hands out no other.
  // Callers have to check for null.
  EXPECT_FALSE(model->fetchNotificationSignal()) << "none while one is handed out";
  bool completed = false;
  fetch->subscribe([](const bool&) {}, [](const Error&) {}, [&completed] { completed = true; });
  // The switch falls between sending and answering. The order is the point of the test: the reply
  // belongs to user 20001, but the open store is now that of 20002.
  storage_->loadUserDB("20002");  // another user signed in meanwhile
  sender_.reply(page({classNotice(1, 20001, 3)}, false, 2));
  // A dropped reply still completes the signal, so a screen waiting on it can end its loading
  // state although no rows arrive.
  EXPECT_TRUE(completed);
  EXPECT_EQ(model->notificationCount(), 0);
  EXPECT_FALSE(storage_->userDB()->getValue("QKLUnifiedNoticeViewModel_noticeCellModelArray"))
      << "nothing written into the next user's store";

  auto gone = make();
  auto late = gone->fetchNotificationSignal();
  late->subscribe([](const bool&) {}, [](const Error&) {});
  // The signal outlives the model here, so the reply handler must cope with the model being gone;
  // a plain pointer to it would dangle.
  gone.reset();
  sender_.reply(page({classNotice(1, 20001, 3)}, false, 2));  // the model is gone: nothing happens
}

TEST_F(UnifiedNoticeTest, PostedNoticesComeOnTopOfOpenListsOnly) {
  // Sent while no model is listening. The later count of 0 shows that the channel does not replay
  // it to a list opened afterwards.
  channels_.postNoticeChannel().leadingTerminal().sendNext(classNotice(1, 20001, 3));  // before the list
  auto model = make();
  // Made before the post so that it is open when notice 3 goes out; its count of 0 then means it
  // ignored the post and not that it missed it.
  auto unchecked = make(true);
  EXPECT_EQ(model->notificationCount(), 0);
  ASSERT_FALSE(load(*model, false, page({schoolNotice(2, 20003, 1)}, false, 1)));
  int scrolls = 0;
  Disposable s = model->scrollToTopSubject().signal().subscribeNext([&scrolls](const bool&) { ++scrolls; });
  std::vector<size_t> sizes;
  // This signal gives the present rows on subscribing, so sizes starts with the 1 loaded row and
  // gets 2 when notice 3 is put on top.
  Disposable u = model->updateNoticeSuccess().subscribeNext(
      [&sizes](const std::shared_ptr<QKLUnifiedNoticeViewModel::Rows>& rows) { sizes.push_back(rows->size()); });

  channels_.postNoticeChannel().leadingTerminal().sendNext(classNotice(3, 20001, 3));
  EXPECT_EQ(rowsOf(*model), (std::vector<std::pair<bool, int64_t>>{{false, 3}, {true, 2}}));
  EXPECT_EQ(scrolls, 1);
  EXPECT_EQ(sizes, (std::vector<size_t>{1, 2})) << "the rows now, then each replacement";
  EXPECT_EQ(unchecked->notificationCount(), 0) << "the author's own notice is never unconfirmed";
}

// Both variants run over one user store, and the cache is checked in both directions: notice 1
// must not show up in the unconfirmed list, nor notice 2 in the cached one.
TEST_F(UnifiedNoticeTest, UncheckedVariantAsksForUnconfirmedAndKeepsNoCache) {
  auto cached = make();
  ASSERT_FALSE(load(*cached, false, page({classNotice(1, 20002, 1)}, false, 1)));
  auto unchecked = make(true);
  EXPECT_EQ(unchecked->notificationCount(), 0) << "the cache is not read";
  ASSERT_FALSE(load(*unchecked, false, page({classNotice(2, 20002, 1)}, false, 1)));
  auto request = std::dynamic_pointer_cast<QKLGetNoticeListByAPPReq>(sender_.requests.back());
  EXPECT_TRUE(request->isMyUnchecked());
  EXPECT_FALSE(unchecked->needShowTip());
  // A fresh model shows what is in the cache at this point: notice 1 from the full list, with
  // notice 2 left out.
  EXPECT_EQ(rowsOf(*make()), (std::vector<std::pair<bool, int64_t>>{{false, 1}})) << "the cache is not written";
}

// The screen's flag is read when a request is sent: a next page that was running when the person
// pulled to refresh, answered first, is dropped; the refresh's first page is the list, and the
// next load-more sends the refresh's cursor. A load-more while the refresh runs sends nothing.
TEST_F(UnifiedNoticeTest, ANextPageOvertakenByARefreshIsDropped) {
  // The first load is request 1, the next page request 2, the refresh request 3. The load-more
  // during the refresh adds none, so the final one is request 4.
  auto model = make();
  ASSERT_FALSE(load(*model, false, page({classNotice(1, 20001, 3), classNotice(2, 20001, 3)}, true)));
  auto fetch = [&model](bool more) {
    model->setLoadMore(more);
    // Subscribing at once matters: a signal handed out but not subscribed would make the next call
    // return null, and this line would dereference it. Even the load-more that sends nothing gets
    // a signal.
    model->fetchNotificationSignal()->subscribe([](const bool&) {}, [](const Error&) {});
  };
  fetch(true);   // the next page, sent with the first page's cursor
  fetch(false);  // a pull to refresh
  fetch(true);   // a scroll to the end while the refresh runs
  EXPECT_EQ(sender_.requests.size(), 3u) << "no next page beside a refresh";
  // The scripted sender answers the oldest open request first, so this reply belongs to the next
  // page and the one after it to the refresh.
  sender_.reply(page({classNotice(3, 20001, 3)}, false));  // the overtaken next page
  EXPECT_EQ(rowsOf(*model), (std::vector<std::pair<bool, int64_t>>{{false, 1}, {false, 2}})) << "dropped";
  auto fresh = page({classNotice(5, 20001, 3), classNotice(1, 20001, 3)}, true);
  // The helper's pages carry the cursor "after"; a different one here lets the last check tell the
  // refresh's cursor from that of the first page.
  fresh->context()->noticeContext()->setMember("fresh");
  sender_.reply(fresh);
  // Notice 1 comes again in the refresh and notice 2 does not: a first page replaces the old rows
  // and is not merged into them.
  EXPECT_EQ(rowsOf(*model), (std::vector<std::pair<bool, int64_t>>{{false, 5}, {false, 1}}));
  EXPECT_EQ(model->hasMore(), true) << "the refresh's word, not the dropped page's";
  fetch(true);
  auto next = std::dynamic_pointer_cast<QKLGetNoticeListByAPPReq>(sender_.requests.back());
  ASSERT_EQ(sender_.requests.size(), 4u);
  EXPECT_EQ(next->context()->noticeContext()->member(), "fresh");
}

}  // namespace
}  // namespace qkl::testing
