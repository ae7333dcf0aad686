// The homework list model against the development server's homework: pages and the cache, the
// reminder row's rules, confirming and deleting with the server's checks, and homework just
// published.

#include "homework/HomeworkViewModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>

#include "channels/QKLChannelCenter.h"
#include "devserver/homework/HomeworkService.h"
#include "foundation/Clock.h"
#include "foundation/Subject.h"
#include "storage/StorageTestSupport.h"

namespace qkl::testing {
namespace {

// Connects view models to the development server's homework service inside one process. Each
// request is recorded, encoded, handled under the signed-in user and turned into a signal. With
// held_ set, the reply waits in heldReplies_ until a test delivers it. Storage, channels and clock
// are shared by the models of one test, which is how cached rows and publications pass from one to
// another.
class HomeworkListModelTest : public ::testing::Test {
 protected:
  HomeworkListModelTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) {
    Clock::setCurrent(&clock_);
    storage_ = phone_.launch();
  }
  // Clears the global pointer before clock_ is destroyed along with the other members.
  ~HomeworkListModelTest() override { Clock::setCurrent(nullptr); }

  // Sets the user the server sees and opens that user's database. Calling it again within a test
  // switches both.
  void signIn(int64_t userId) {
    user_ = server_.userInfo(userId);
    storage_->loadUserDB(std::to_string(userId));
  }
  // Reads held_ once, when called, so changing it later does not affect a model already made. The
  // user, in contrast, is looked up at each request.
  HomeworkServices services() {
    HomeworkServices s;
    s.send = [this](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request);
      auto reply = service_.handle(request->command(), request->encode(), user_ ? user_->userId() : 0);
      // No reply becomes error 404, a non-zero code becomes an error with that code, and only code
      // 0 passes the body on.
      if (!reply) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 404, "unknown", {}});
      if (reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply->code, reply->message, {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
    };
    if (held_) {
      // The server answers at once; the reply is handed over when the test says.
      auto direct = s.send;
      // Keeps its own copy of the direct function, because s.send is being replaced by this very
      // lambda.
      s.send = [this, direct](std::shared_ptr<ProtocolStruct> request) {
        Subject<std::shared_ptr<ProtocolStruct>> later;
        // Shared, so that the held entry can hand over what the direct signal stored. Errors are
        // not stored, which limits held_ to requests the server accepts.
        auto answer = std::make_shared<std::shared_ptr<ProtocolStruct>>();
        direct(std::move(request)).subscribeNext([answer](const std::shared_ptr<ProtocolStruct>& r) { *answer = r; });
        heldReplies_.push_back({later, answer});
        return later.signal();
      };
    }
    s.currentUser = [this] { return user_; };
    s.storage = storage_.get();
    s.channels = &channels_;
    return s;
  }
  // Returns the error if the signal failed while being subscribed to. An empty result means
  // success or, with held replies, merely that no answer has come yet.
  std::optional<Error> run(Signal<bool> signal) {
    std::optional<Error> failed;
    signal.subscribe([](const bool&) {}, [&failed](const Error& e) { failed = e; });
    return failed;
  }
  // A model that has no row array gives an empty list, just like one with no rows.
  static std::vector<int64_t> ids(const HomeworkViewModel& model) {
    std::vector<int64_t> out;
    if (model.homeworkCellModelArray()) {
      for (const auto& row : *model.homeworkCellModelArray()) out.push_back(row->dataId);
    }
    return out;
  }
  static std::shared_ptr<QKLHomework> published(int64_t id, std::vector<int64_t> classes) {
    auto h = std::make_shared<QKLHomework>();
    h->setHomeworkId(id);
    h->setContent(std::string("新作业"));
    auto infos = std::make_shared<std::vector<std::shared_ptr<QKLClassInfo>>>();
    for (int64_t c : classes) {
      auto info = std::make_shared<QKLClassInfo>();
      info->setClassId(c);
      info->setClassName(std::string("班"));
      infos->push_back(info);
    }
    h->setClassInfos(infos);
    return h;
  }

  // Order matters here: service_ is built from server_, and storage_, launched by phone_, is
  // destroyed before it.
  FakeClock clock_{Clock::TimePoint(std::chrono::seconds(1766000000))};
  devserver::MessageServer server_;
  devserver::HomeworkService service_;
  qkltest::Phone phone_;
  std::unique_ptr<QKLStorageManager> storage_;
  QKLChannelCenter channels_;
  std::shared_ptr<QKLUserInfo> user_;
  std::vector<std::shared_ptr<ProtocolStruct>> requests_;
  // Pairs the open signal with a reply the server has already made, so what is delivered reflects
  // the server's state at sending time.
  struct Held {
    Subject<std::shared_ptr<ProtocolStruct>> subject;
    std::shared_ptr<std::shared_ptr<ProtocolStruct>> reply;
    void deliver() const {
      subject.sendNext(*reply);
      subject.sendCompleted();
    }
  };
  bool held_ = false;
  std::vector<Held> heldReplies_;
};

TEST_F(HomeworkListModelTest, PagesThroughAllClassesAndComesBackFromTheCacheWithIds) {
  signIn(20001);
  auto model = HomeworkViewModel::initWithClassId(0, services());
  ASSERT_FALSE(run(model->fetchHomeworkListRequest()));
  auto first = std::dynamic_pointer_cast<QKLGetHomeworkListReq>(requests_.back());
  EXPECT_FALSE(first->classIdIsSet()) << "class 0 asks for all the user's classes";
  EXPECT_FALSE(first->contextIsSet());
  EXPECT_EQ(model->homeWorkCount(), devserver::HomeworkService::kPageSize);
  EXPECT_EQ(model->hasMore().value(), true);
  // The flag must be set before the fetch; the same call then asks for the next page and appends
  // it, giving 14 rows in all.
  model->setLoadMore(true);
  ASSERT_FALSE(run(model->fetchHomeworkListRequest()));
  EXPECT_TRUE(std::dynamic_pointer_cast<QKLGetHomeworkListReq>(requests_.back())->context());
  EXPECT_EQ(model->homeWorkCount(), 14);
  EXPECT_EQ(model->hasMore().value(), false);
  const auto row = model->cellModelForIndexpath(0);
  EXPECT_TRUE(row->showDeletedButton);
  EXPECT_EQ(row->rightButtonStyle, 3);
  EXPECT_NE(row->scopeString->find(" 发送给 三年级一班、三年级二班"), std::string::npos) << *row->scopeString;
  // Rows run from 0 to 13, so index 14 has none.
  EXPECT_FALSE(model->cellModelForIndexpath(14));

  // Nothing is fetched through this second model, so its rows can only come from the shared
  // storage.
  auto restored = HomeworkViewModel::initWithClassId(0, services());
  EXPECT_EQ(ids(*restored), ids(*model)) << "rows come back with their records and ids";
  EXPECT_TRUE(restored->homeworkById(ids(*model).front()));
  EXPECT_TRUE(ids(*HomeworkViewModel::initWithClassId(301, services())).empty()) << "the cache is per class";
  EXPECT_TRUE(ids(*QLKUncheckHomeworkViewModel::initWithClassId(0, services())).empty()) << "no cache";
}

TEST_F(HomeworkListModelTest, ServerKeepsListsToTheUsersClasses) {
  signIn(20011);  // a parent of class 301
  // Class 302 is not this parent's, so the refusal comes from the service and the model passes its
  // code on.
  auto model = HomeworkViewModel::initWithClassId(302, services());
  auto failed = run(model->fetchHomeworkListRequest());
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->code, devserver::HomeworkService::kRefused);
  EXPECT_EQ(model->homeworkArray(), nullptr) << "a failure changes nothing";
}

TEST_F(HomeworkListModelTest, ReminderRowFollowsRoleTipCountAndLastPublication) {
  struct Case {
    const char* what;
    int64_t user;
    std::optional<int64_t> publishedAgo;  // seconds before now; none: never published
    bool shown;
    std::string text;
    bool opensUnchecked;
  };
  // Two days are 172,800 seconds: 172,801 shows the reminder and 47 hours (169,200) does not. The
  // text is expected even while the row is hidden, and only the unconfirmed-homework notice leads
  // to the unchecked list.
  const Case cases[] = {
      {"teacher, 48 h and 1 s", 20001, 172801, true, "您已经两天没有布置作业了，点此布置新作业", false},
      {"teacher, 47 h", 20001, 47 * 3600, false, "您已经两天没有布置作业了，点此布置新作业", false},
      {"teacher who never published", 20001, std::nullopt, false, "您已经两天没有布置作业了，点此布置新作业", false},
      {"parent with homework to confirm", 20011, std::nullopt, true, "您还有5份作业未确认", true},
      {"parent with a tip", 20002, std::nullopt, true, "澜汀卡服务将于 7 天后到期，点此续费", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    signIn(c.user);
    if (c.publishedAgo) storage_->updateLastPublishHomeworkDate(clock_.now() - std::chrono::seconds(*c.publishedAgo));
    // Made after the user and the publication date are in place, as both decide what the row says.
    auto model = HomeworkViewModel::initWithClassId(0, services());
    ASSERT_FALSE(run(model->fetchHomeworkListRequest()));
    EXPECT_EQ(model->needShowNotice(), c.shown);
    EXPECT_EQ(model->noticeMessage(), c.text);
    EXPECT_EQ(model->noticeOpensUnchecked(), c.opensUnchecked);
  }
}

TEST_F(HomeworkListModelTest, ConfirmingCountsOnceAndOnlyParentsOfTheClassMayConfirm) {
  signIn(20011);
  auto model = HomeworkViewModel::initWithClassId(0, services());
  ASSERT_FALSE(run(model->fetchHomeworkListRequest()));
  const int64_t before = model->uncheckCount();
  ASSERT_GT(before, 0);
  int64_t target = 0;
  // State 1 is homework still to confirm; confirming moves it to 2. Without a break, the last such
  // item is the one used.
  for (const auto& h : *model->homeworkArray()) {
    if (h->state() == 1) target = h->homeworkId();
  }
  std::vector<int64_t> announced;
  // Subscribed before the first confirmation, since each successful one is announced, the repeated
  // one included, although the count drops only once.
  model->uncheckHomeworkChanged().signal().subscribeNext([&announced](const int64_t& id) { announced.push_back(id); });
  ASSERT_FALSE(run(model->confirmHomeworkWithId(target)));
  ASSERT_FALSE(run(model->confirmHomeworkWithId(target))) << "the server takes a confirmation again";
  EXPECT_EQ(model->uncheckCount(), before - 1) << "counted once";
  EXPECT_EQ(model->homeworkById(target)->state(), 2);
  EXPECT_EQ(announced, (std::vector<int64_t>{target, target}));
  EXPECT_EQ(service_.confirmedBy(target).count(20011), 1u);
  EXPECT_TRUE(run(model->confirmHomeworkWithId(0))) << "a row without its id sends nothing";

  // A teacher neither confirms nor deletes another's homework; a parent deletes nothing.
  EXPECT_TRUE(run(model->deleteHomeworkWithId(target)));
  // The refused delete must leave the homework on the server, because the teacher deletes the same
  // item below.
  EXPECT_TRUE(service_.exists(target));
  // The sender looks the user up per request, so from here on even the parent's model would act as
  // the teacher.
  signIn(20001);
  auto teacher = HomeworkViewModel::initWithClassId(0, services());
  ASSERT_FALSE(run(teacher->fetchHomeworkListRequest()));
  EXPECT_TRUE(run(teacher->confirmHomeworkWithId(target)));
  ASSERT_FALSE(run(teacher->deleteHomeworkWithId(target)));
  EXPECT_FALSE(service_.exists(target));
  EXPECT_FALSE(teacher->homeworkById(target));
}

TEST_F(HomeworkListModelTest, PublishedHomeworkEntersOnlyTheListsItBelongsTo) {
  signIn(20001);
  auto own = HomeworkViewModel::initWithClassId(0, services());
  auto first = HomeworkViewModel::initWithClassId(301, services());
  auto second = HomeworkViewModel::initWithClassId(302, services());
  auto unchecked = QLKUncheckHomeworkViewModel::initWithClassId(0, services());
  // No model here fetches anything, so each row shown came through the channel. The four lists
  // exist before the post: those for all classes and for 301 take homework 9999, while 302 and the
  // unchecked list leave it out.
  channels_.postHomeworkChannel().leadingTerminal().sendNext(published(9999, {301}));
  EXPECT_EQ(ids(*own), std::vector<int64_t>{9999});
  EXPECT_EQ(ids(*first), std::vector<int64_t>{9999});
  EXPECT_TRUE(ids(*second).empty());
  EXPECT_TRUE(ids(*unchecked).empty());
  auto later = HomeworkViewModel::initWithClassId(0, services());
  EXPECT_TRUE(ids(*later).empty()) << "a new list does not take the channel's last value again";
}

// A teacher's list shows its first page; then a load-more (M) and a pull to refresh (R) run side
// by side, their replies coming in every order the network allows. The list ends as the first two
// pages in order only when the refresh came back before the load-more was sent (a load-more is not
// sent while a refresh runs); otherwise it is the refreshed first page, never a page twice, and
// the next load-more continues from it.
TEST_F(HomeworkListModelTest, InterleavedRefreshAndLoadMoreKeepTheListInOrder) {
  signIn(20001);
  // Listed in sorted order, which next_permutation needs as its start to visit all 24 orders.
  std::vector<std::string> events{"replyM", "replyR", "sendM", "sendR"};
  int orders = 0;
  do {
    auto at = [&](const std::string& e) { return std::find(events.begin(), events.end(), e) - events.begin(); };
    // A reply cannot come before its own request. Each of the two conditions halves the 24 orders,
    // leaving the 6 counted at the end; continue still advances to the next permutation.
    if (at("replyM") < at("sendM") || at("replyR") < at("sendR")) continue;
    ++orders;
    std::string order;
    for (const auto& e : events) order += e + " ";
    SCOPED_TRACE(order);

    // With replies given at once, the first model supplies the expected first page.
    held_ = false;
    std::shared_ptr<HomeworkViewModel> model = HomeworkViewModel::initWithClassId(0, services());
    ASSERT_FALSE(run(model->fetchHomeworkListRequest()));
    const std::vector<int64_t> page1 = ids(*model);
    ASSERT_EQ(page1.size(), static_cast<size_t>(devserver::HomeworkService::kPageSize));
    held_ = true;
    heldReplies_.clear();
    // The model is rebuilt because the previous one still uses the direct sender.
    model = HomeworkViewModel::initWithClassId(0, services());
    // The same first page, shown through the held sender.
    ASSERT_FALSE(run(model->fetchHomeworkListRequest()));
    heldReplies_.front().deliver();
    heldReplies_.clear();
    ASSERT_EQ(ids(*model), page1);

    std::optional<Held> m;
    std::optional<Held> r;
    const size_t before = requests_.size();
    for (const auto& e : events) {
      if (e == "sendM") {
        model->setLoadMore(true);
        // A load-more may send nothing while a refresh is open. The held replies then do not grow,
        // m stays empty and its reply event does nothing.
        const size_t held = heldReplies_.size();
        run(model->fetchHomeworkListRequest());
        if (heldReplies_.size() > held) m = heldReplies_.back();
      } else if (e == "sendR") {
        model->setLoadMore(false);
        run(model->fetchHomeworkListRequest());
        // The refresh is sent in every order, even with a load-more open, so its reply is the
        // newest entry.
        r = heldReplies_.back();
      } else if (e == "replyM") {
        if (m) m->deliver();
      } else {
        r->deliver();
      }
    }
    const bool refreshedFirst = at("replyR") < at("sendM");
    // For sendR, sendM, replyR, replyM the load-more finds the refresh still open, so only one
    // request goes out. With sendM ahead of sendR both are sent.
    EXPECT_EQ(requests_.size() - before, (refreshedFirst || at("sendM") < at("sendR")) ? 2u : 1u);
    std::vector<int64_t> shown = ids(*model);
    // Compares the leading rows with page one. The min keeps the end iterator in range if fewer
    // rows are shown, and the comparison then fails by length.
    EXPECT_EQ(std::vector<int64_t>(shown.begin(), shown.begin() + static_cast<std::ptrdiff_t>(std::min(shown.size(), page1.size()))), page1);
    EXPECT_EQ(shown.size(), refreshedFirst ? 14u : page1.size());
    // Brings equal ids side by side, which adjacent_find needs. It has to follow the check of the
    // order, which it destroys.
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(std::adjacent_find(shown.begin(), shown.end()), shown.end()) << "no homework twice";

    // The next load-more continues after what is shown.
    model->setLoadMore(true);
    const size_t held = heldReplies_.size();
    run(model->fetchHomeworkListRequest());
    // True for five of the six orders: the list stands at page one, and a load-more answer that
    // came late must not keep the model from asking again and reaching 14 rows.
    if (!refreshedFirst) {
      ASSERT_EQ(heldReplies_.size(), held + 1);
      heldReplies_.back().deliver();
      EXPECT_EQ(model->homeWorkCount(), 14);
    } else {
      EXPECT_EQ(heldReplies_.size(), held) << "the server said there are no more";
    }
  } while (std::next_permutation(events.begin(), events.end()));
  EXPECT_EQ(orders, 6);
}

}  // namespace
}  // namespace qkl::testing
