// The credit view models against the development server's credits service: the weekly ranking
// with its medals, ties and week range, the history's pages, refreshes and failures with the
// total's count-up, and the exchange with its rate and the balance the server keeps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "credits/CreditExchangeViewModel.h"
#include "credits/QKLCreditHistoryViewModel.h"
#include "credits/QKLTopCreditsViewModel.h"
#include "foundation/ErrorReason.h"
#include "foundation/Subject.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/config/ConfigTypes.h"
#include "CreditsTestServer.h"

namespace qkl {
namespace {

using testing::HeldCreditsServer;

// Drives the ranking, history and exchange view models through a server that holds requests, so
// the states before, between and after replies can be checked. This helper joins a model to that
// server; the sender keeps a pointer to it, so the server must outlive the model. Subscribing to a
// fetch queues a request, and answer() delivers the reply before it returns, so expectations can
// follow at once. The history model is driven by two subjects and its active flag instead. Medals,
// week ranges, addresses, point texts and count-up steps are static functions, checked from tables
// without a server.
CreditsServices servicesOf(HeldCreditsServer& server) {
  CreditsServices services;
  services.sender = server.sender();
  return services;
}

std::shared_ptr<QKLCreditRankTuple> ranked(int64_t rank) {
  auto tuple = std::make_shared<QKLCreditRankTuple>();
  tuple->setRank(rank);
  return tuple;
}

TEST(TopCreditsTest, RankingArrivesWithItsWeekAndParentsAreRefused) {
  HeldCreditsServer server(testing::kCreditStaff);
  QKLTopCreditsViewModel model(servicesOf(server));
  std::vector<std::shared_ptr<QKLCreditRankTuple>> got;
  bool completed = false;
  model.fetchTopCrediList().subscribe([&](const auto& list) { got = list; }, [](const Error&) {},
                                      [&] { completed = true; });
  EXPECT_FALSE(model.topList().value()) << "nothing before the reply";
  ASSERT_EQ(server.pendingCount(), 1u);
  server.answer();
  EXPECT_TRUE(completed);
  ASSERT_EQ(got.size(), 6u);
  ASSERT_TRUE(model.topList().value());
  EXPECT_EQ(model.topList().value()->size(), 6u);
  EXPECT_EQ(model.dateString().value(), "20261207");
  EXPECT_EQ(got[0]->title()->size(), 3u);

  // The server reads its user id when it answers, not when the request is queued, so signing in
  // before answer() is enough to make this fetch a parent's.
  server.signInAs(testing::kCreditParent);
  std::optional<Error> error;
  model.fetchTopCrediList().subscribe([](const auto&) {}, [&](const Error& e) { error = e; }, [] {});
  server.answer();
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, devserver::CreditsService::kNotAllowed);
  EXPECT_EQ(errorMessage(*error), "只有老师和学校管理员可以使用花朵");
  EXPECT_EQ(model.topList().value()->size(), 6u) << "a failure keeps the list";
}

TEST(TopCreditsTest, AReplyOfAnotherKindIsAFailureNotAnEmptyRanking) {
  CreditsServices services;
  // The reply is a request object, not the ranking response. The model has to notice the type and
  // report an error, leaving topList unset instead of empty.
  services.sender = [](std::shared_ptr<ProtocolStruct>) {
    return Signal<std::shared_ptr<ProtocolStruct>>::just(std::make_shared<QKLGetSchoolTeacherCreditRankReq>());
  };
  QKLTopCreditsViewModel model(services);
  std::optional<Error> error;
  bool value = false;
  model.fetchTopCrediList().subscribe([&](const auto&) { value = true; }, [&](const Error& e) { error = e; }, [] {});
  EXPECT_FALSE(value);
  ASSERT_TRUE(error);
  EXPECT_EQ(errorMessage(*error), "服务器返回数据错误");
  EXPECT_FALSE(model.topList().value());
}

TEST(TopCreditsTest, OnlyTheFirstRowOfATieCarriesTheMedal) {
  struct Case {
    std::vector<int64_t> ranks;
    std::vector<std::string> images;
    std::vector<std::string> numbers;
  };
  // The rank picks the medal, not the row: the last case starts at rank 2 and so begins with y. In
  // 1, 2, 2, 4 the third row repeats the rank above it and stays bare, and rank 4 lies past the
  // three medals.
  for (const Case& c : {Case{{1, 1, 3}, {"r", "", "g"}, {"1", "", "3"}},
                        Case{{1, 2, 2, 4}, {"r", "y", "", ""}, {"1", "2", "", ""}},
                        Case{{2, 3, 5}, {"y", "g", ""}, {"2", "3", ""}}}) {
    QKLTopCreditsViewModel::TopList list;
    for (int64_t rank : c.ranks) list.push_back(ranked(rank));
    for (size_t row = 0; row < list.size(); ++row) {
      const auto medal = QKLTopCreditsViewModel::medalForRow(list, row);
      EXPECT_EQ(medal.image, c.images[row]) << "rank " << c.ranks[row] << " row " << row;
      EXPECT_EQ(medal.number, c.numbers[row]) << "rank " << c.ranks[row] << " row " << row;
    }
  }
  EXPECT_TRUE(QKLTopCreditsViewModel::isWhiteRow(1));
  EXPECT_FALSE(QKLTopCreditsViewModel::isWhiteRow(2));
}

TEST(TopCreditsTest, WeekRangeOverlayAndRulesAddress) {
  const char* zone = std::getenv("TZ");
  // The value is copied before setenv runs, since the pointer from getenv need not stay valid once
  // the variable changes. Later, zone only tells whether TZ was set at all.
  const std::string saved = zone ? zone : "";
  // The same dates run in zones behind and ahead of UTC, because a detour through local time could
  // shift a day by one. tzset makes the C library take up each new TZ.
  for (const char* tz : {"UTC", "America/New_York", "Asia/Shanghai"}) {
    setenv("TZ", tz, 1);
    tzset();
    struct Case {
      const char* text;
      const char* range;
    };
    // A range ends six days after its start. 20240226 crosses a leap day: 26 + 6 = 32, less
    // February's 29 days, gives 3 March. Text of the wrong length, with other characters than
    // digits, or naming no real day such as 30 February, gives an empty range.
    for (const Case& c : {Case{"20261102", "11月02日-11月08日"}, Case{"20261228", "12月28日-01月03日"},
                          Case{"20240226", "02月26日-03月03日"}, Case{"2026110", ""}, Case{"20261332", ""},
                          Case{"20260230", ""}, Case{"2026-1-2", ""}, Case{"", ""}}) {
      EXPECT_EQ(QKLTopCreditsViewModel::weekRange(c.text), c.range) << c.text << " in " << tz;
    }
  }
  // An unset TZ and an empty one are different settings, so a variable that was absent is removed
  // again. The tzset after it keeps the last zone from leaking into later tests.
  if (zone) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  struct Alpha {
    double y, alpha;
  };
  // The points fit (y - 64) / 64 held between 0 and 0.33: 80 gives 16 / 64 = 0.25, while 200 would
  // give 2.125 and is capped.
  for (const Alpha& c : {Alpha{50, 0}, Alpha{64, 0}, Alpha{80, 0.25}, Alpha{200, 0.33}, Alpha{-30, 0}}) {
    EXPECT_DOUBLE_EQ(QKLTopCreditsViewModel::overlayAlpha(c.y), c.alpha) << c.y;
  }
  EXPECT_EQ(QKLTopCreditsViewModel::rulesAddress("127.0.0.1:8444", "qkl_IOS_1.0"),
            "https://127.0.0.1:8444/apph5/bdgz.html?qua=qkl_IOS_1.0");
  // A path, a user part or a query inside the host would change where the address leads, so such a
  // host gives no address, and neither does an empty one.
  for (const char* host : {"", "evil.example/x", "a@b", "host?x=1"}) {
    EXPECT_EQ(QKLTopCreditsViewModel::rulesAddress(host, "q"), "") << host;
  }
}

class CreditHistoryTest : public ::testing::Test {
 protected:
  CreditHistoryTest() : model_(servicesOf(server_), more_.signal(), refresh_.signal()) {}

  // An unset list counts as 0 here, so this alone does not tell "not loaded" from "loaded and
  // empty".
  size_t rows() const { return model_.history().value() ? model_.history().value()->size() : 0; }

  HeldCreditsServer server_;
  Subject<std::optional<std::string>> more_;
  Subject<std::optional<std::string>> refresh_;
  // Stays the last member: the server and both subjects must exist before the model takes their
  // sender and signals, and they outlive it on destruction.
  QKLCreditHistoryViewModel model_;
};

TEST_F(CreditHistoryTest, PagesAppendAndARefreshStartsOver) {
  more_.sendNext(std::nullopt);
  EXPECT_EQ(server_.pendingCount(), 0u) << "a trigger's first none asks nothing";
  model_.setActive(true);
  ASSERT_EQ(server_.pendingCount(), 1u);
  // A request without a context asks for the first page. The reply brings a context, with member
  // 10 here, which the next load-more sends back to continue from there.
  EXPECT_FALSE(server_.last<QKLGetUserCreditOperationListReq>()->context());
  server_.answer();
  EXPECT_EQ(rows(), 10u);
  EXPECT_EQ(model_.totaldPoint(), 1000);
  EXPECT_TRUE(model_.enableExchange());
  EXPECT_EQ(model_.exchangeSiteUrl(), "https://127.0.0.1:8444/exchange.html");
  EXPECT_EQ(model_.hasMore().value(), true);
  EXPECT_TRUE(model_.loadMore());
  // The loaded mark keeps a new appearance from asking again; clearing it further down brings the
  // first page back.
  model_.setDidLoaded(true);
  model_.setActive(false);
  model_.setActive(true);
  EXPECT_EQ(server_.pendingCount(), 0u) << "coming back does not load again";

  more_.sendNext("InfiniteScrolling");
  ASSERT_EQ(server_.pendingCount(), 1u);
  EXPECT_EQ(server_.last<QKLGetUserCreditOperationListReq>()->context()->member(), "10");
  // The balance changes before the second page is answered. The total must stay at 1000 through
  // that page and become 7 with the refresh, which loads the first page.
  server_.service().setBalance(testing::kCreditTeacher, 7);
  server_.answer();
  EXPECT_EQ(rows(), 13u);
  EXPECT_EQ(model_.hasMore().value(), false);
  EXPECT_EQ(model_.totaldPoint(), 1000) << "a next page leaves the total";

  refresh_.sendNext("PullToRefresh");
  server_.answer();
  EXPECT_EQ(rows(), 10u) << "a refresh replaces the rows";
  EXPECT_EQ(model_.totaldPoint(), 7);

  // After the exchange site the next appearance loads the first page again.
  model_.setDidLoaded(false);
  model_.setLoadMore(false);
  model_.setActive(false);
  model_.setActive(true);
  ASSERT_EQ(server_.pendingCount(), 1u);
  EXPECT_FALSE(server_.last<QKLGetUserCreditOperationListReq>()->context());
}

TEST_F(CreditHistoryTest, ARefreshDuringALoadMoreLeavesOneFirstPage) {
  model_.setActive(true);
  server_.answer();
  more_.sendNext("InfiniteScrolling");
  more_.sendNext("InfiniteScrolling");
  EXPECT_EQ(server_.pendingCount(), 1u) << "one load-more at a time";
  refresh_.sendNext("PullToRefresh");
  ASSERT_EQ(server_.pendingCount(), 2u);
  // Cancelling sets a flag but leaves the request in the queue, which is why two were pending.
  // This call takes out the dead load-more and returns false; the refresh then moves up to index
  // 0.
  EXPECT_FALSE(server_.answer(0)) << "the load-more was cancelled";
  server_.answer(0);
  EXPECT_EQ(rows(), 10u);
  // The context is that of one first page, so the next load-more goes on from the right place.
  EXPECT_EQ(model_.context()->member(), "10");
}

TEST_F(CreditHistoryTest, AFailedLoadMoreKeepsTheRowsAndCanBeTriedAgain) {
  model_.setActive(true);
  server_.answer();
  int errors = 0;
  // Counts errors that are set and ignores resets to none, so clearing the old error before a new
  // load does not raise the number.
  auto following = model_.error().changes().subscribeNext([&](const auto& error) { errors += error ? 1 : 0; });
  more_.sendNext("InfiniteScrolling");
  server_.fail(0, Error{kURLErrorDomain, kURLErrorTimedOut, "timed out", {}});
  EXPECT_EQ(errors, 1);
  EXPECT_EQ(rows(), 10u);
  // The context must survive the failure: had it moved on or been dropped, the retry below would
  // skip a page or start over.
  EXPECT_EQ(model_.context()->member(), "10");
  EXPECT_FALSE(model_.isLoading());
  more_.sendNext("InfiniteScrolling");
  ASSERT_EQ(server_.pendingCount(), 1u);
  EXPECT_EQ(server_.last<QKLGetUserCreditOperationListReq>()->context()->member(), "10") << "the same page again";
  server_.answer();
  EXPECT_EQ(rows(), 13u);
  // The handler refers to the local errors, while the model belongs to the fixture and lives
  // longer, so the subscription has to end here.
  following.dispose();
}

TEST(CreditHistoryRowsTest, PointTextsAndCountUp) {
  struct Point {
    int64_t credits;
    const char* text;
    bool earned;
  };
  // Zero has no sign and does not count as earned. 5000000000 does not fit in 32 bits, and
  // INT64_MIN has no positive counterpart, so its text cannot be made by negating it.
  for (const Point& c : {Point{20, "+20", true}, Point{-5, "-5", false}, Point{0, "0", false},
                         Point{5000000000, "+5000000000", true}, Point{INT64_MIN, "-9223372036854775808", false}}) {
    EXPECT_EQ(QKLCreditHistoryViewModel::pointText(c.credits), c.text);
    EXPECT_EQ(QKLCreditHistoryViewModel::isEarned(c.credits), c.earned);
  }
  auto count = [](int64_t target) {
    std::vector<int64_t> shown;
    int64_t value = 0;
    while (auto next = QKLCreditHistoryViewModel::countUpStep(value, target)) {
      value = *next;
      shown.push_back(value);
      // Stops a series that never reaches its end, so a fault shows as a wrong length instead of a
      // hanging test.
      if (shown.size() > 20) break;
    }
    return shown;
  };
  // The step fits target / 10 + 1, here 101, and the series ends once the value reaches or passes
  // the target: ten steps make 1010. For 5 the step is 0 + 1 = 1.
  EXPECT_EQ(count(1000), (std::vector<int64_t>{101, 202, 303, 404, 505, 606, 707, 808, 909, 1010}))
      << "the tick after 1010 shows the total";
  EXPECT_EQ(count(5), (std::vector<int64_t>{1, 2, 3, 4, 5}));
  EXPECT_TRUE(count(0).empty());
  // With that step, nine steps stay in range but a tenth full one would pass INT64_MAX by 3, so
  // the last addition must not be allowed to overflow.
  EXPECT_EQ(count(INT64_MAX).size(), 10u);
}

TEST(CreditExchangeTest, RateDecidesAndTheServerKeepsTheBalance) {
  HeldCreditsServer server;
  CreditExchangeViewModel model(servicesOf(server));
  EXPECT_FALSE(model.canExchange(600)) << "no rate yet";
  bool done = false;
  model.fetchExchangeRate().subscribe([](const bool&) {}, [](const Error&) {}, [&] { done = true; });
  server.answer();
  ASSERT_TRUE(done);
  // The scale is the number of points for one yuan, and the rate is its inverse: 1 / 10 = 0.1.
  EXPECT_EQ(model.scale(), 10);
  EXPECT_DOUBLE_EQ(model.exchangeRateP2CNY(), 0.1);
  EXPECT_TRUE(model.canExchange(600));
  EXPECT_FALSE(model.canExchange(500)) << "50 yuan is not more than 50";
  // 501 points are worth 50.1 yuan, the first whole number of points above the limit. The extremes
  // after it check that the sum neither wraps nor changes sign.
  EXPECT_TRUE(model.canExchange(501));
  EXPECT_FALSE(model.canExchange(INT64_MIN));
  EXPECT_TRUE(model.canExchange(INT64_MAX));

  server.service().setBalance(testing::kCreditTeacher, 600);
  done = false;
  model.exchangeRMB(50).subscribe([](const bool&) {}, [](const Error&) {}, [&] { done = true; });
  EXPECT_TRUE(model.isExchanging());
  std::optional<Error> second;
  // The first exchange is still held by the server, so this one must fail on subscription and
  // queue nothing; the pending count stays at 1.
  model.exchangeRMB(50).subscribe([](const bool&) {}, [&](const Error& e) { second = e; }, [] {});
  ASSERT_TRUE(second) << "no second exchange while one runs";
  EXPECT_EQ(server.pendingCount(), 1u);
  server.answer();
  EXPECT_TRUE(done);
  EXPECT_FALSE(model.isExchanging());
  // 50 yuan at 10 points each cost 500, and 600 - 500 = 100. pointsAfterExchange reaches the same
  // number without asking the server.
  EXPECT_EQ(server.service().balance(testing::kCreditTeacher), 100);
  EXPECT_EQ(model.pointsAfterExchange(600), 100);
  EXPECT_FALSE(model.canExchange(100));

  // The client may believe in more points than the server holds: the server decides.
  std::optional<Error> refused;
  // exchangeRMB sends the request although canExchange(100) is false. The server needs 500 points,
  // finds 100, and refuses without touching the balance.
  model.exchangeRMB(50).subscribe([](const bool&) {}, [&](const Error& e) { refused = e; }, [] {});
  server.answer();
  ASSERT_TRUE(refused);
  EXPECT_EQ(errorMessage(*refused), "花朵不足，无法兑换");
  EXPECT_EQ(server.service().balance(testing::kCreditTeacher), 100);
}

TEST(CreditExchangeTest, ABrokenRateAllowsNoExchange) {
  HeldCreditsServer server;
  CreditExchangeViewModel model(servicesOf(server));
  // Zero would break a division and -10 would slip past a check for zero alone. Both must leave
  // the scale at 0, which blocks even a million points.
  for (int64_t scale : {0, -10}) {
    server.service().setScale(scale);
    std::optional<Error> error;
    model.fetchExchangeRate().subscribe([](const bool&) {}, [&](const Error& e) { error = e; }, [] {});
    server.answer();
    ASSERT_TRUE(error) << scale;
    EXPECT_EQ(errorMessage(*error), "兑换比例有误");
    EXPECT_EQ(model.scale(), 0);
    EXPECT_DOUBLE_EQ(model.exchangeRateP2CNY(), 0);
    EXPECT_FALSE(model.canExchange(1000000));
  }
}

}  // namespace
}  // namespace qkl
