// The lists of one kind of notice: paging, confirming and deleting against the development
// server's notices, the merge rules, the cache and the lists that keep none.

#include "notices/QKLSchoolNoticeViewModel.h"

#include <gtest/gtest.h>

#include "NoticesTesting.h"
#include "addressbook/AddressBookTesting.h"
#include "channels/QKLChannelCenter.h"
#include "devserver/notices/NoticesService.h"
#include "platform/FixedTextMeasurer.h"
#include "storage/StorageTestSupport.h"

namespace qkl::testing {
namespace {

// Runs the list models against the development server's notices inside the process. Requests are
// answered while they are being sent, so a test can check the model, the server and the database
// right after a call. The models get plain pointers to the storage and channels held here and must
// not outlive the fixture.
class PageNoticeListTest : public ::testing::Test {
 protected:
  PageNoticeListTest() : server_(devserver::MessageServer::Options{}), service_(server_, options()) {
    storage_ = phone_.launch();
    // Opens the database that the list caches are read from and written to. It stays the one of
    // 20002 even where a test acts as another viewer.
    storage_->loadUserDB("20002");
  }

  static devserver::NoticesService::Options options() {
    devserver::NoticesService::Options o;
    o.photoUrl = [](int i) { return "http://images.localhost:1/" + std::to_string(i) + ".jpg"; };
    // Accepts any photo address as stored, so no test has to upload one first.
    o.isStoredPhoto = [](const std::string&) { return true; };
    return o;
  }

  // What `viewer` sends, answered by the development server's notices.
  NoticeServices services(int64_t viewer) {
    NoticeServices s;
    s.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Recorded before the server answers, so a refused request is in the list too, and a request
      // that the model holds back can be told by the unchanged count.
      requests_.push_back(request);
      // The request is handed over in encoded form, and the viewer comes from the test, not from
      // the request. This is how one server can be asked by several users in turn.
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      // A reply code other than 0 becomes an error with the same code and message, which is the
      // path a refused delete takes to the model.
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    // Looked up once for each set of services, then handed out on every call.
    auto me = server_.userInfo(viewer);
    s.currentUser = [me] { return me; };
    s.storage = storage_.get();
    s.channels = &channels_;
    s.metrics = {std::make_shared<FixedTextMeasurer>(), 375};
    return s;
  }

  // Fetches the first page, or the next one when `more` is true, and returns the error if there
  // was one. Nothing returned means success, hence the ASSERT_FALSE around its calls. It reads the
  // result straight after subscribing, which works because the services answer at once.
  template <class Model>
  static std::optional<Error> load(Model& model, bool more) {
    model.setLoadMore(more);
    std::optional<Error> failed;
    auto fetch = model.fetchNotificationSignal();
    EXPECT_TRUE(fetch);
    if (fetch) fetch->subscribe([](const bool&) {}, [&failed](const Error& e) { failed = e; });
    return failed;
  }
  // The same reading as load: an empty result is success. The handler writes to a local variable,
  // so the signal has to end before this function returns.
  static std::optional<Error> run(Signal<bool> signal) {
    std::optional<Error> failed;
    signal.subscribe([](const bool&) {}, [&failed](const Error& e) { failed = e; });
    return failed;
  }
  // Row ids in the order shown, so comparing two results checks the order as well as the content.
  template <class Model>
  static std::vector<int64_t> ids(const Model& model) {
    std::vector<int64_t> out;
    for (const auto& row : *model.noticeCellModelArray()) out.push_back(row->dataId());
    return out;
  }

  // Declared before the storage launched from it, so it is destroyed after that storage.
  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> storage_;
  // Must stay above service_, which is constructed with it: members are built in the order they
  // are declared.
  devserver::MessageServer server_;
  devserver::NoticesService service_;
  QKLChannelCenter channels_;
  // Oldest first, across all models and viewers of a test; back() is the latest request sent.
  std::vector<std::shared_ptr<ProtocolStruct>> requests_;
};

TEST_F(PageNoticeListTest, ClassNoticesPageConfirmOnTheServerAndComeBackFromTheCache) {
  auto model = QKLClassNoticeViewModel::init(services(20002));
  ASSERT_FALSE(load(*model, false));
  auto first = std::dynamic_pointer_cast<QKLGetNoticeFeedReq>(requests_.back());
  ASSERT_TRUE(first);
  // A first page sends no position to continue from. The second fetch below must carry the context
  // that this reply brought.
  EXPECT_FALSE(first->contextIsSet());
  EXPECT_FALSE(first->isMyUncheckedIsSet());
  ASSERT_EQ(model->notificationCount(), devserver::NoticesService::kPageSize);
  EXPECT_EQ(model->hasMore(), true);
  for (const auto& row : *model->noticeCellModelArray()) EXPECT_FALSE(row->isSchoolNotice());
  EXPECT_EQ(model->tip()->content(), "澜汀卡服务将于下月到期，点此续费");
  EXPECT_TRUE(model->needShowTip()) << "a tip with the service opened (2)";

  ASSERT_FALSE(load(*model, true));
  auto second = std::dynamic_pointer_cast<QKLGetNoticeFeedReq>(requests_.back());
  ASSERT_TRUE(second && second->context());
  EXPECT_EQ(model->hasMore(), false);
  std::vector<int64_t> all = ids(*model);
  // A set drops repeated ids, so equal sizes mean that the two pages don't overlap.
  EXPECT_EQ(std::set<int64_t>(all.begin(), all.end()).size(), all.size()) << "no notice twice across pages";

  // Confirm the first one still to confirm: on the server, the row, the count (once).
  int64_t target = 0;
  // Picks a notice in state 1, still to be confirmed, from whatever the server lists. Confirming
  // one in state 2 would leave the count unchanged and prove nothing.
  for (const auto& notice : *model->notificationArray()) {
    if (notice->state() == 1) {
      target = notice->noticeId();
      break;
    }
  }
  ASSERT_NE(target, 0);
  const int64_t before = model->uncheckCount();
  std::vector<int64_t> announced;
  Disposable heard = model->uncheckNoticeChanged().signal().subscribeNext([&announced](const int64_t& id) { announced.push_back(id); });
  // One confirmation has to show in five places: the request, the server's record, the notice's
  // state, the count and the announced id.
  ASSERT_FALSE(run(model->confirmNoticeWithId(target)));
  auto action = std::dynamic_pointer_cast<QKLPostOAActionReq>(requests_.back());
  ASSERT_TRUE(action);
  EXPECT_EQ(action->actionType(), 1);
  EXPECT_EQ(service_.confirmed(20002, false).count(target), 1u);
  EXPECT_EQ(model->noticeById(target)->state(), 2);
  EXPECT_EQ(model->uncheckCount(), before - 1);
  EXPECT_EQ(announced, std::vector<int64_t>{target});
  // The repeat succeeds, so the error can't be what stops a second subtraction; the count has to
  // be guarded separately.
  ASSERT_FALSE(run(model->confirmNoticeWithId(target))) << "the server takes it again";
  EXPECT_EQ(model->uncheckCount(), before - 1) << "a notice counts off once";

  // Nothing is loaded on this model, so its rows, the confirmed state and the lowered count can
  // come only from the database. Both pages are there, not just the last.
  auto restored = QKLClassNoticeViewModel::init(services(20002));
  EXPECT_EQ(ids(*restored), all);
  EXPECT_EQ(restored->noticeById(target)->state(), 2);
  EXPECT_EQ(restored->uncheckCount(), before - 1);
  EXPECT_TRUE(storage_->userDB()->getValue("QKLClassNoticeViewModel_notificationArray"));
  EXPECT_FALSE(storage_->userDB()->getValue("QKLSchoolNoticeViewModel_notificationArray")) << "each class its own keys";
}

TEST_F(PageNoticeListTest, SchoolNoticesDeleteOnlyTheirOwn) {
  auto mine = QKLSchoolNoticeViewModel::init(services(20003));
  ASSERT_FALSE(load(*mine, false));
  ASSERT_TRUE(std::dynamic_pointer_cast<QKLGetSchoolNoticeByPageReq>(requests_.back()));
  ASSERT_GT(mine->notificationCount(), 0);
  // Holds the row itself, so its id can still be read after the notice has been deleted from the
  // list.
  const auto own = mine->cellModelForIndexpath(0);
  EXPECT_TRUE(own->isSchoolNotice());
  EXPECT_TRUE(own->showDeletedButton());
  // find gives a byte offset, so this compares it with the byte length of the date text. If the
  // phrase were missing, find would give npos and the check would fail.
  EXPECT_EQ(own->scopeString().value_or("").find(" 发送给 全"), own->dateString()->size())
      << "the author reads whom it went to: " << own->scopeString().value_or("");
  // The first signal is a temporary that lives to the end of this expression without being
  // subscribed, so the second call must come back empty. The rest of the test asks this model for
  // no further fetch.
  EXPECT_FALSE(mine->fetchNotificationSignal() && mine->fetchNotificationSignal())
      << "the school list hands out no second fetch before the first is subscribed";

  auto other = QKLSchoolNoticeViewModel::init(services(20002));
  ASSERT_FALSE(load(*other, false));
  EXPECT_FALSE(other->cellModelForIndexpath(0)->showDeletedButton());
  // A true result from run is an error. The notice must also still exist on the server.
  EXPECT_TRUE(run(other->deleteNotificationWithId(own->dataId())))
      << "the server refuses another's delete";
  EXPECT_TRUE(service_.exists(own->dataId(), true));

  // The author's delete removes the notice from the server and from the list, and another row
  // moves up to index 0.
  ASSERT_FALSE(run(mine->deleteNotificationWithId(own->dataId())));
  EXPECT_FALSE(service_.exists(own->dataId(), true));
  EXPECT_FALSE(mine->noticeById(own->dataId()));
  EXPECT_NE(mine->cellModelForIndexpath(0)->dataId(), own->dataId());

  // Id 0 ends in an error for both actions before a request is made, which the unchanged count
  // shows.
  const size_t sent = requests_.size();
  EXPECT_TRUE(run(mine->confirmNoticeWithId(0)));
  EXPECT_TRUE(run(mine->deleteNotificationWithId(0)));
  EXPECT_EQ(requests_.size(), sent) << "nothing about notice 0 reaches the server";
}

TEST_F(PageNoticeListTest, UnreadListsAskForUnconfirmedNoticesAndKeepNoCache) {
  auto unread = QKLUnreadShoolNoticeViewModel::init(services(20002));
  unread->setIsMyUnchecked(true);
  ASSERT_FALSE(load(*unread, false));
  auto request = std::dynamic_pointer_cast<QKLGetSchoolNoticeByPageReq>(requests_.back());
  ASSERT_TRUE(request);
  EXPECT_TRUE(request->isMyUnchecked());
  ASSERT_GT(unread->notificationCount(), 0);
  for (const auto& notice : *unread->notificationArray()) EXPECT_EQ(notice->state(), 1);
  EXPECT_FALSE(unread->needShowTip()) << "never over the unconfirmed list";
  // Checked after a successful load, the point at which the cached lists have written this key.
  EXPECT_FALSE(storage_->userDB()->getValue("QKLUnreadShoolNoticeViewModel_notificationArray"));

  auto classes = QKLUnreadClassNoticeViewModel::init(services(20002));
  ASSERT_FALSE(load(*classes, false));
  EXPECT_FALSE(storage_->userDB()->getValue("QKLUnreadClassNoticeViewModel_notificationArray"));
  // A new model of the same class starts empty, even though the one before it had just loaded.
  EXPECT_EQ(QKLUnreadClassNoticeViewModel::init(services(20002))->notificationCount(), 0);

  // The server refuses the lists asked for someone else.
  auto other = std::make_shared<QKLGetNoticeFeedReq>();
  other->setInsteadOfUserId(20001);
  EXPECT_EQ(service_.handle(other->command(), other->encode(), 20002).code, devserver::NoticesService::kRefused);
}

TEST_F(PageNoticeListTest, RepliesMergeByTheRules) {
  using Feeds = std::vector<std::shared_ptr<QKLSchoolNoticeFeed>>;
  // Builds bare school feeds, the form in which these lists take their replies, in state 1 unless
  // told otherwise.
  auto feeds = [](std::vector<int64_t> idsIn, int32_t state = 1) {
    auto list = std::make_shared<Feeds>();
    for (int64_t id : idsIn) list->push_back(schoolNotice(id, 20003, state)->schoolNotice());
    return list;
  };
  auto cursor = std::make_shared<QKLCommonPageContext>();
  cursor->setTimeStamp(42);
  // One reply and what the model must hold after it. The steps run on a single model, so each
  // expectation builds on the steps before it and their order matters.
  struct Step {
    bool more;
    std::shared_ptr<Feeds> list;
    int32_t uncheck;
    int32_t status;
    std::shared_ptr<QKLTip> tip;
    std::vector<int64_t> rows;
    int64_t uncheckAfter;
    std::optional<std::string> tipAfter;
    bool showTip;
  };
  // In the second step the count stays 2 because a later page's 0 is ignored, while the fourth
  // step's 0 is taken because it comes with a first page. A tip with empty text, as in the third
  // step, leaves the old one standing.
  const Step steps[] = {
      {false, feeds({1, 2}), 2, 2, tip("续费提示"), {1, 2}, 2, "续费提示", true},
      {true, feeds({3}), 0, 2, nullptr, {1, 2, 3}, 2, "续费提示", true},      // a later page keeps count and tip
      {true, feeds({4}), 5, 0, tip(""), {1, 2, 3, 4}, 5, "续费提示", true},   // a count above 0 is taken
      {false, feeds({5}), 0, 0, nullptr, {5}, 0, std::nullopt, false},        // a first page replaces all
      {false, feeds({6}), 3, 1, tip("开通"), {}, 3, "开通", false},           // not opened: nothing listed
  };
  auto model = QKLSchoolNoticeViewModel::init(services(20002));
  for (size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(i);
    const Step& s = steps[i];
    model->setLoadMore(s.more);
    model->mergePage(s.list, true, cursor, s.uncheck, s.status, s.tip, std::string("https://127.0.0.1:8444/buy"));
    EXPECT_EQ(ids(*model), s.rows);
    EXPECT_EQ(model->uncheckCount(), s.uncheckAfter);
    EXPECT_EQ(model->tip() ? model->tip()->content() : std::nullopt, s.tipAfter);
    EXPECT_EQ(model->needShowTip(), s.showTip);
  }
  EXPECT_EQ(model->hasMore(), true) << "kept with an unopened service";
  EXPECT_EQ(model->context()->timeStamp(), 42);
  EXPECT_EQ(model->buyUrl(), "https://127.0.0.1:8444/buy");

  // A notice on a later page counts off once; one already confirmed, not at all.
  model->setLoadMore(false);
  // Notice 7 arrives already in state 2 with a count of 3, so confirming it again must leave 3.
  model->mergePage(feeds({7}, 2), false, cursor, 3, 0, nullptr, std::nullopt);
  model->changeNoticeStatusToFinishedWithId(7);
  EXPECT_EQ(model->uncheckCount(), 3);
  // Notice 99 is not in the list, yet it counts off: 3 becomes 2. The second call changes nothing,
  // so the guard against counting twice can't rest on the rows alone.
  model->changeNoticeStatusToFinishedWithId(99);
  model->changeNoticeStatusToFinishedWithId(99);
  EXPECT_EQ(model->uncheckCount(), 2);

  // A posted notice is a unified record, which these lists do not take.
  channels_.postNoticeChannel().leadingTerminal().sendNext(schoolNotice(8, 20002, 3));
  EXPECT_EQ(ids(*model), std::vector<int64_t>{7});
  // Handed over as a school feed, not as a unified record, the notice is taken and goes to the
  // front.
  model->pushOneNotice(schoolNotice(9, 20002, 3)->schoolNotice());
  EXPECT_EQ(ids(*model), (std::vector<int64_t>{9, 7}));
  QKLNoticeViewModel scroll(&channels_);
  channels_.postNoticeChannel().leadingTerminal().sendNext(schoolNotice(10, 20002, 3));
  EXPECT_FALSE(scroll.needScroll());
}

// The reply is held back while another user's database is opened, then delivered to a model that
// was made for the first user.
TEST_F(PageNoticeListTest, RepliesAfterTheUserChangedAreDropped) {
  ScriptedSender sender;
  auto s = services(20002);
  s.send = sender.sender();
  auto model = QKLClassNoticeViewModel::init(s);
  auto fetch = model->fetchNotificationSignal();
  bool completed = false;
  fetch->subscribe([](const bool&) {}, [](const Error&) {}, [&completed] { completed = true; });
  // Must happen between subscribing and replying; that gap is the case under test.
  storage_->loadUserDB("20011");
  auto reply = std::make_shared<QKLGetNoticeFeedRsp>();
  reply->setFeeds(std::make_shared<std::vector<std::shared_ptr<QKLNoticeFeed>>>(
      std::vector<std::shared_ptr<QKLNoticeFeed>>{classNotice(1, 20001, 1)->classNotice()}));
  reply->setHasMore(false);
  sender.reply(reply);
  // The fetch still completes, so its subscriber is not left waiting, but the rows are discarded.
  EXPECT_TRUE(completed);
  EXPECT_EQ(model->notificationCount(), 0);
  // userDB() now means the database of 20011, so this checks that the first user's notices did not
  // land in the second user's cache.
  EXPECT_FALSE(storage_->userDB()->getValue("QKLClassNoticeViewModel_notificationArray"));
}

}  // namespace
}  // namespace qkl::testing
