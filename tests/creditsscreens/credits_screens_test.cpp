// The credit screens offscreen against the development server's credits service: the ranking
// with its medals, tie, titles, week and the ways on (rules page, history), the history's
// count-up, rows, pages and exchange site, and the exchange with its rate and the balance.

#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include "common/screens/ViewTips.h"
#include "credits/screens/CreditExchangeController.h"
#include "credits/screens/CreditsScreenServices.h"
#include "credits/screens/CreditsScreens.h"
#include "credits/screens/QKLCreditHistoryCell.h"
#include "credits/screens/QKLCreditHistoryController.h"
#include "credits/screens/QKLTCUserCell.h"
#include "credits/screens/QKLTopCreditsController.h"
#include "protocol/config/ConfigTypes.h"
#include "devserver/credits/CreditsService.h"
#include "foundation/ErrorReason.h"
#include "protocol/accounts/AccountsTypes.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/ScreenRegistry.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/View.h"
#include "ui/Window.h"

namespace qkl {
namespace {

constexpr int64_t kTeacher = 20001;
constexpr int64_t kStaff = 20003;

std::shared_ptr<QKLUserInfo> creditUser(int64_t id) {
  auto user = std::make_shared<QKLUserInfo>();
  user->setUserId(id);
  // An id other than these two gets role 0, which is how 20011 becomes a parent whom the service
  // refuses.
  user->setRole(id == kStaff ? 3 : (id == kTeacher ? 1 : 0));
  return user;
}

// A page the screens push: the address they gave it.
class FakeBrowser : public ViewController {
 public:
  explicit FakeBrowser(std::string address) : address(std::move(address)) {}
  std::string address;
};

class CreditsScreensTest : public ::testing::Test {
 protected:
  CreditsScreenServices services(int64_t viewer) {
    CreditsScreenServices s;
    s.model.sender = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Counts before the service is asked, so refused requests count too.
      ++requests_;
      auto reply = service_.asService()(request->command(), request->encode(), viewer);
      // A missing reply and a refusal both end the signal with an error; without a reply the code
      // is -1 and the message empty.
      if (!reply || reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(errorWithCode(reply ? reply->code : -1, reply ? reply->message : ""));
      }
      // The body is encoded and decoded again, so a screen sees what survives the protocol format
      // and not the service's own objects.
      auto decoded = request->newResponse();
      decoded->decode(reply->body->encode());
      return Signal<std::shared_ptr<ProtocolStruct>>::just(decoded);
    };
    s.makeWebBrowser = [](const std::string& url, const std::string&, int) { return std::make_shared<FakeBrowser>(url); };
    s.domain = "127.0.0.1:8444";
    s.creditHelpUrl = "https://127.0.0.1:8444/credithelp.html";
    s.qua = "qkl_IOS_1.0";
    s.status = [this](bool ok, const std::string& text) { statuses_.push_back((ok ? "ok:" : "error:") + text); };
    registerCreditsScreens(registry_, s);
    s.screens = &registry_;
    return s;
  }

  // The navigation controller is needed because the screens push others. Calling this again
  // replaces the whole stack.
  void show(std::shared_ptr<ViewController> screen) {
    window_.setRootViewController(std::make_shared<NavigationController>(std::move(screen)));
    window_.show();
    test::settle();
  }
  NavigationController* navigation() { return dynamic_cast<NavigationController*>(window_.rootViewController().get()); }
  // Empty when the top screen is not a FakeBrowser, so a comparison fails cleanly when no page was
  // pushed.
  std::string topAddress() {
    auto* page = dynamic_cast<FakeBrowser*>(navigation()->topViewController().get());
    return page ? page->address : "";
  }

  // Lets the screens go and runs their remaining work while the service, the registry and the
  // recorded lists still exist.
  void TearDown() override {
    window_.setRootViewController(nullptr);
    test::settle();
  }

  // Declared first, so the application exists before window_ is built and is destroyed after it.
  test::ApplicationScope app_;
  // The options are filled in a lambda called on the spot, because the service takes them in its
  // constructor and a member initializer has no room for statements.
  devserver::CreditsService service_{[] {
    devserver::CreditsService::Options options;
    options.userInfo = creditUser;
    return options;
  }()};
  ScreenRegistry registry_;
  int requests_ = 0;
  std::vector<std::string> statuses_;
  Window window_;
};

TEST_F(CreditsScreensTest, RankingShowsMedalsTieTitlesAndWeek) {
  services(kStaff);
  auto ranking = registry_.instantiate<QKLTopCreditsController>("QKLTopCreditsController");
  ASSERT_TRUE(ranking);
  show(ranking);
  EXPECT_EQ(requests_, 1);
  // The service's week starts on 20261207, and six days later is the 13th.
  EXPECT_EQ(ranking->date()->text(), QStringLiteral("12月07日-12月13日"));
  EXPECT_EQ(ranking->checkRuleBtn()->title(), "查看榜单规则 >");
  TableView* table = ranking->tableView();
  ASSERT_EQ(table->numberOfRows(0), 6);
  struct Row {
    int row;
    const char* number;
    bool medal;
    int titles;
  };
  // The first three rows carry a medal and a number, the next two neither. Each row is scrolled
  // into view before its cell is fetched, since a table that reuses cells need not hold one for a
  // row out of sight.
  for (const Row& r : {Row{0, "1", true, 3}, Row{1, "2", true, 1}, Row{2, "3", true, 2}, Row{3, "", false, 1},
                       Row{4, "", false, 0}}) {
    table->scrollToRow({0, r.row}, TableViewScrollPosition::kTop);
    test::settle();
    auto* cell = dynamic_cast<QKLTCUserCell*>(table->cellForRow({0, r.row}));
    ASSERT_TRUE(cell) << r.row;
    EXPECT_EQ(cell->badgeNumer()->text(), QString::fromUtf8(r.number)) << r.row;
    EXPECT_EQ(!cell->badge()->image().isNull(), r.medal) << r.row;
    int shown = 0;
    // A mark's border must show exactly when the mark has text, or a row with fewer titles would
    // keep empty frames.
    for (size_t i = 0; i < cell->marks().size(); ++i) {
      const bool has = !cell->marks()[i]->text().isEmpty();
      shown += has ? 1 : 0;
      EXPECT_EQ(cell->markBorders()[i]->isVisibleTo(cell), has) << r.row << " mark " << i;
    }
    EXPECT_EQ(shown, r.titles) << r.row;
  }
  // The loop left the list at a later row, so row 0 has to come back into view before its cell is
  // read.
  table->scrollToRow({0, 0}, TableViewScrollPosition::kTop);
  test::settle();
  auto* first = dynamic_cast<QKLTCUserCell*>(table->cellForRow({0, 0}));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->creditPoint()->text(), QStringLiteral("320"));

  ranking->openRules();
  test::settle();
  EXPECT_EQ(topAddress(), "https://127.0.0.1:8444/apph5/bdgz.html?qua=qkl_IOS_1.0");
  navigation()->popViewController(false);
  test::settle();
  ranking->showHistory();
  test::settle();
  EXPECT_TRUE(dynamic_cast<QKLCreditHistoryController*>(navigation()->topViewController().get()));
}

// The ranking draws under a clear bar of its own: the header's green shows through it, a black
// overlay darkens it as the list scrolls, and its white back button returns.
TEST_F(CreditsScreensTest, RankingsClearBarDarkensAsTheListScrollsAndItsBackButtonReturns) {
  services(kStaff);
  auto root = std::make_shared<ViewController>();
  show(root);
  // A window only 300 high leaves the six rows enough to scroll as far as 200; in a tall one the
  // offset could stop short and the darkest step would go untested.
  window_.resize(375, 300);
  auto ranking = registry_.instantiate<QKLTopCreditsController>("QKLTopCreditsController");
  ASSERT_TRUE(ranking);
  navigation()->pushViewController(ranking, false);
  test::settle();
  EXPECT_FALSE(navigation()->navigationBar()->isVisible()) << "the screen's own clear bar shows";
  ASSERT_TRUE(ranking->bar());
  EXPECT_EQ(ranking->bar()->geometry().top(), 0);
  EXPECT_EQ(ranking->tableView()->geometry().top(), 0) << "the header reaches under the bar";
  EXPECT_EQ(ranking->bar()->backgroundColor().alpha(), 0);
  TableView* table = ranking->tableView();
  // 50 lies before the darkening starts, 80 on the slope and 200 beyond the cap. The tolerance of
  // 0.01 leaves room for the colour's rounding of alpha.
  for (const auto& [y, alpha] : {std::pair{50.0, 0.0}, std::pair{80.0, 0.25}, std::pair{200.0, 0.33}}) {
    table->setContentOffset(QPointF(0, y));
    test::settle();
    ASSERT_EQ(table->contentOffset().y(), y) << "the list scrolls that far";
    EXPECT_NEAR(ranking->bar()->backgroundColor().alphaF(), alpha, 0.01) << y;
    EXPECT_EQ(ranking->bar()->backgroundColor().red(), 0);
  }
  ASSERT_TRUE(ranking->backButton());
  EXPECT_EQ(ranking->backButton()->accessibleName(), QStringLiteral("返回"));
  EXPECT_EQ(ranking->backButton()->size(), QSize(44, 44));
  ranking->historyButton()->click();
  test::settle();
  EXPECT_TRUE(dynamic_cast<QKLCreditHistoryController*>(navigation()->topViewController().get()));
  EXPECT_TRUE(navigation()->navigationBar()->isVisible()) << "the history shows the navigation bar";
  // Returning from the history puts the ranking on top again, so its own back button is tested
  // after the navigation bar has been shown once and must lead to root.
  navigation()->popViewController(false);
  test::settle();
  ranking->backButton()->click();
  test::settle();
  EXPECT_EQ(navigation()->topViewController(), root);
}

TEST_F(CreditsScreensTest, RankingForAParentShowsTheRefusal) {
  services(20011);
  auto ranking = registry_.instantiate<QKLTopCreditsController>("QKLTopCreditsController");
  show(ranking);
  EXPECT_EQ(ranking->tableView()->numberOfRows(0), 0);
  EXPECT_TRUE(ranking->date()->text().isEmpty());
  // The refusal appears as a tip inside the table, where the rows would have been.
  ASSERT_TRUE(tipView(ranking->tableView()));
}

TEST_F(CreditsScreensTest, HistoryCountsUpPagesAndReloadsAfterTheExchangeSite) {
  services(kTeacher);
  // Eleven operations make one full page of ten and a second with a single row. The first three
  // cover earned, spent and zero points.
  service_.setOperations(kTeacher, {{"发表评论", 20, "12-14"}, {"兑换流量补贴", -5, "12-14"}, {"发布通知", 0, "12-13"},
                                    {"a", 1, "t"}, {"b", 1, "t"}, {"c", 1, "t"}, {"d", 1, "t"}, {"e", 1, "t"},
                                    {"f", 1, "t"}, {"g", 1, "t"}, {"h", 2, "t"}});
  service_.setBalance(kTeacher, 1000);
  auto history = registry_.instantiate<QKLCreditHistoryController>("QKLCreditHistoryController");
  ASSERT_TRUE(history);
  show(history);
  EXPECT_EQ(requests_, 1);
  QTimer* timer = history->timer();
  ASSERT_TRUE(timer);
  EXPECT_TRUE(timer->isActive());
  // Read while the count is still running: the label must climb to the total and not jump to it.
  EXPECT_LT(history->totalPoint()->text().toLongLong(), 1000);
  // The steps of 101 overshoot to 1010, so the timer needs one more tick to write the true total
  // before it stops.
  EXPECT_TRUE(QTest::qWaitFor([&] { return !history->timer()->isActive(); }, 20000));
  EXPECT_EQ(history->totalPoint()->text(), QStringLiteral("1000"));
  EXPECT_TRUE(history->exchangeBtn()->isVisibleTo(history->view()));

  TableView* table = history->tableView();
  ASSERT_EQ(table->numberOfRows(0), 10);
  struct Row {
    int row;
    const char* text;
    bool green;
  };
  for (const Row& r : {Row{0, "+20", true}, Row{1, "-5", false}, Row{2, "0", false}}) {
    auto* cell = dynamic_cast<QKLCreditHistoryCell*>(table->cellForRow({0, r.row}));
    ASSERT_TRUE(cell) << r.row;
    EXPECT_EQ(cell->point()->text(), QString::fromUtf8(r.text));
    // Compares the colour's channels, not an exact shade: green outweighs red only for earned
    // points.
    EXPECT_EQ(cell->point()->textColor().green() > cell->point()->textColor().red(), r.green) << r.row;
  }
  // Sets the flag and subscribes directly, in place of scrolling to the table's end. The model
  // adds the one remaining row to the ten.
  history->viewModel()->setLoadMore(true);
  history->viewModel()->fetchCreditHistory().subscribe([](const bool&) {}, [](const Error&) {}, [] {});
  test::settle();
  EXPECT_EQ(table->numberOfRows(0), 11) << "the second page follows the first";

  // Back from the exchange site the first page comes again.
  history->openExchange();
  test::settle();
  EXPECT_EQ(topAddress(), "https://127.0.0.1:8444/exchange.html");
  navigation()->popViewController(false);
  test::settle();
  // The first page, the second page and the first again after the return make three. Ten rows show
  // that the reload replaced the eleven and did not add to them.
  EXPECT_EQ(requests_, 3);
  EXPECT_EQ(table->numberOfRows(0), 10);
  // One timer per screen, however many deliveries started it.
  EXPECT_EQ(history->timer(), timer);
}

TEST_F(CreditsScreensTest, ExchangeFollowsTheRateAndTheBalance) {
  services(kTeacher);
  service_.setBalance(kTeacher, 600);
  auto exchange = registry_.instantiate<CreditExchangeController>("CreditExchangeController");
  ASSERT_TRUE(exchange);
  // The points are handed over before the screen is shown; the screen works from this number, not
  // from the service's balance.
  exchange->setCreditPoint(600);
  show(exchange);
  EXPECT_EQ(exchange->totalPoint()->text(), QStringLiteral("600"));
  EXPECT_TRUE(exchange->exchange()->isEnabled());
  exchange->updateExchange(exchange->exchange100());
  EXPECT_TRUE(exchange->exchange100()->isSelected());
  EXPECT_FALSE(exchange->exchange50()->isSelected());
  exchange->exchangeTapped();
  test::settle();
  EXPECT_EQ(statuses_, (std::vector<std::string>{"ok:兑换成功"}));
  EXPECT_EQ(exchange->totalPoint()->text(), QStringLiteral("100"));
  // At 10 points a yuan, 100 points are worth 10 yuan, too little for another exchange, so the
  // button must be disabled without a new visit to the screen.
  EXPECT_FALSE(exchange->exchange()->isEnabled());
  EXPECT_EQ(service_.balance(kTeacher), 100);

  // The screen believes in more than the server holds: the server refuses, nothing changes.
  auto second = registry_.instantiate<CreditExchangeController>("CreditExchangeController");
  second->setCreditPoint(5000);
  show(second);
  // 5000 points pass the screen's own check, so the tap reaches the server, which holds 100 and
  // has the last word.
  ASSERT_TRUE(second->exchange()->isEnabled());
  second->exchangeTapped();
  test::settle();
  EXPECT_EQ(statuses_.back(), "error:花朵不足，无法兑换");
  EXPECT_EQ(second->totalPoint()->text(), QStringLiteral("5000"));
  EXPECT_EQ(service_.balance(kTeacher), 100);
}

TEST_F(CreditsScreensTest, ABrokenRateKeepsTheExchangeDisabled) {
  services(kTeacher);
  service_.setScale(0);
  auto exchange = registry_.instantiate<CreditExchangeController>("CreditExchangeController");
  // Far more points than an exchange needs, so a disabled button can only come from the broken
  // rate.
  exchange->setCreditPoint(100000);
  show(exchange);
  EXPECT_FALSE(exchange->exchange()->isEnabled());
  // Calls the handler directly, past the disabled button, so the handler has to check for itself
  // before it sends anything.
  exchange->exchangeTapped();
  test::settle();
  EXPECT_EQ(requests_, 1) << "the rate only, no exchange";
  EXPECT_TRUE(statuses_.empty());
}

// A ranking row reused for a teacher without an avatar shows no picture, never the avatar of the
// teacher the row showed before.
TEST(QKLTCUserCellReuse, ARowWithoutAnAvatarShowsNoPictureOfTheRowBefore) {
  test::ApplicationScope app;
  auto tuple = [](const char* name, const char* avatar, int64_t rank) {
    auto t = std::make_shared<QKLCreditRankTuple>();
    t->setName(name);
    t->setAvatar(avatar);
    t->setRank(rank);
    t->setPoint(10);
    return t;
  };
  QKLTopCreditsViewModel::TopList list{tuple("王老师", "http://127.0.0.1:1/a.jpg", 1), tuple("李老师", "", 2)};
  QKLTCUserCell cell;
  cell.resize(375, 60);
  cell.configCell(list, 0);
  EXPECT_FALSE(cell.icon()->imageURL().empty()) << "the first teacher's avatar loads";
  // The picture is put in by hand, so no image server is needed. Without it the image would be
  // null from the start and the check after the reuse would prove nothing.
  QImage picture(4, 4, QImage::Format_RGB32);
  picture.fill(Qt::red);
  cell.icon()->setImage(Image::fromImage(picture));  // as if it had arrived
  // Follows the order of a reused row: clear it, then fill it with the next teacher.
  cell.prepareForReuse();
  cell.configCell(list, 1);
  EXPECT_TRUE(cell.icon()->image().isNull());
  // The address must go as well as the image; one left behind would still tie the row to the
  // earlier teacher's avatar.
  EXPECT_TRUE(cell.icon()->imageURL().empty());
}

}  // namespace
}  // namespace qkl
