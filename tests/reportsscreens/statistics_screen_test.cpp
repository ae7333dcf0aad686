// The usage statistics on screen over the development server: school staff's behaviour figures
// with the chart of the chosen one, the homework counts and their buttons, both class lists, a
// parent's refusal; and the chart's colours at the bars' centres; offscreen.

#include <gtest/gtest.h>

#include <QImage>

#include "common/screens/QNTipView.h"
#include "common/screens/ScrollAttachment.h"
#include "common/screens/StatusOverlay.h"
#include "common/screens/ViewTips.h"
#include "devserver/reports/ReportsService.h"
#include "reports/screens/QKLBarChartView.h"
#include "reports/screens/ReportScreenServices.h"
#include "reports/screens/StatisticsScreens.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

class StatisticsScreenTest : public ::testing::Test {
 protected:
  StatisticsScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) {}
  ~StatisticsScreenTest() override {
    window_.setRootViewController(nullptr);
    // Several tests end with an error in the overlay, which is static state; dismissing it keeps
    // the error from reaching the next test.
    StatusOverlay::dismiss();
  }

  ReportScreenServices services(int64_t viewer) {
    ReportScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request->command());
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      // A local pointer of the base type lets alter_ put an entirely different reply in its place,
      // not just edit the one received.
      std::shared_ptr<ProtocolStruct> body = reply.body;
      if (alter_) alter_(body);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(body);
    };
    // A plain screen stands under the homework page's name. It is kept in opened_, so a test can
    // read the title the class list gave it.
    registry_.add("HomeworkViewController", [this]() -> std::shared_ptr<ViewController> {
      auto screen = std::make_shared<ViewController>();
      opened_.push_back(screen);
      return screen;
    });
    s.screens = &registry_;
    return s;
  }
  template <typename T>
  std::shared_ptr<T> show(std::shared_ptr<T> screen) {
    // navigation_ is kept so that tests can ask for the top screen after a push. Showing another
    // screen replaces the whole stack.
    navigation_ = std::make_shared<NavigationController>(screen);
    window_.setRootViewController(navigation_);
    window_.resize(375, 667);
    window_.show();
    test::settle();
    return screen;
  }
  static bool tipShows(QWidget* host) {
    QNTipView* tip = tipView(host);
    // A tip that exists but is hidden does not count as shown.
    return tip && tip->isVisible();
  }

  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::ReportsService service_;
  ScreenRegistry registry_;
  Window window_;
  std::shared_ptr<NavigationController> navigation_;
  std::vector<std::string> requests_;
  std::vector<std::shared_ptr<ViewController>> opened_;
  // Changes a reply before the screen gets it.
  std::function<void(std::shared_ptr<ProtocolStruct>&)> alter_;
};

TEST_F(StatisticsScreenTest, BehaviourFiguresWithTheClassChartAndTheTeachersButtonSwitchesIt) {
  auto screen = show(QKLCount4BehaviorController::instantiate(services(20003)));
  QKLCount4BehaviorHeaderView* header = screen->headerView();
  ASSERT_EQ(screen->tableView()->tableHeaderView(), header);
  EXPECT_EQ(header->teachers()->number()->text(), QStringLiteral("1"));
  EXPECT_EQ(header->classes()->number()->text(), QStringLiteral("2"));
  // Figure 1 is the classes and figure 2 the teachers; the screen starts on the classes.
  EXPECT_EQ(screen->findSelectedItemNo(), 1);
  EXPECT_TRUE(header->classes()->button()->isSelected()) << "the button of the chart drawn";
  EXPECT_EQ(header->graphicView()->title()->text(), QStringLiteral("使用班级数"));
  // The class chart comes without labels and falls back to weekdays. The teacher chart brings its
  // own, so its first label after the click is a date.
  EXPECT_EQ(header->graphicView()->chart()->data().xLabels.front(), "周一") << "the class chart has no labels";
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 2);

  header->teachers()->button()->click();
  test::settle();
  EXPECT_EQ(screen->findSelectedItemNo(), 2);
  EXPECT_FALSE(header->classes()->button()->isSelected());
  // The arrow icon moves with the selection: just the chosen figure has it.
  EXPECT_TRUE(header->teachers()->icon()->isVisibleTo(header));
  EXPECT_FALSE(header->classes()->icon()->isVisibleTo(header));
  EXPECT_EQ(header->graphicView()->title()->text(), QStringLiteral("使用老师数"));
  EXPECT_EQ(header->graphicView()->chart()->data().xLabels.front(), "12/08");
  // The window is 375 wide, so the chart must leave at least 20 of that free.
  EXPECT_LE(header->graphicView()->chart()->width(), 355);

  ASSERT_FALSE(screen->navigationItem()->rightBarButtonItems().empty());
  screen->navigationItem()->rightBarButtonItems().back()->action();
  test::settle();
  auto list = std::dynamic_pointer_cast<QKLStatisticClassListViewController>(navigation_->topViewController());
  ASSERT_TRUE(list) << "本周详情 opens the class list";
  // Type 1 is the behaviour list opened from this screen; the tests below that ask for the
  // homework list pass 0.
  EXPECT_EQ(list->type(), 1u);
  ASSERT_EQ(list->tableView()->numberOfRows(0), 2);
  // The second class has no use this week. Its row says so in words and drops the arrow.
  auto* zero = dynamic_cast<QKLClassListCell*>(list->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(zero);
  EXPECT_EQ(zero->subTitleLabel()->text(), QStringLiteral("未使用"));
  EXPECT_FALSE(zero->rightArrow()->isVisibleTo(zero));
  EXPECT_FALSE(list->tableView()->allowsSelection());
}

TEST_F(StatisticsScreenTest, HomeworkCountsOnTheirButtonsAndAPressedButtonChoosesTheChart) {
  auto screen = show(HomeworkStatisticsController::instantiate(services(20003)));
  StatisticsChartHeader* header = screen->header();
  ASSERT_TRUE(header);
  EXPECT_EQ(header->itemButton(1)->count(), 5);
  EXPECT_EQ(header->itemButton(2)->count(), 3);
  EXPECT_EQ(header->itemButton(3)->count(), 12);
  EXPECT_TRUE(header->itemButton(1)->isSelected());
  EXPECT_EQ(header->chartTitleLabel()->text(), QStringLiteral("布置班级数"));

  // press acts at once, so the checks that follow need no settle.
  header->press(2);
  EXPECT_EQ(header->findSelectedItemNo(), 2);
  EXPECT_EQ(header->chartData1Title()->text(), QStringLiteral("本周")) << "a series without its title";
  EXPECT_EQ(header->chartData2Title()->text(), QStringLiteral("上周"));
  // Series 1 is last week. Without data it is filled with seven zeros, one for each day, so both
  // series have the same length.
  EXPECT_EQ(header->chart()->data().series[1].values, std::vector<double>(7, 0.0)) << "no last week";
  header->press(3);
  QKLBarChartView* drawn = header->chart();
  header->press(3);
  // A redraw would put a new chart object in place, and the old one is deleted later by the event
  // loop, so an equal pointer means that nothing was redrawn.
  EXPECT_EQ(header->chart(), drawn) << "the chosen button again changes nothing";
  EXPECT_FALSE(header->itemButton(1)->isSelected());
  EXPECT_EQ(header->chartTitleLabel()->text(), QStringLiteral("布置作业量"));
  ASSERT_EQ(screen->tableView()->numberOfSections(), 1);
  EXPECT_EQ(screen->tableView()->numberOfRows(0), 3);

  screen->openClassList();
  test::settle();
  auto list = std::dynamic_pointer_cast<QKLStatisticClassListViewController>(navigation_->topViewController());
  ASSERT_TRUE(list);
  auto* zero = dynamic_cast<QKLClassListCell*>(list->tableView()->cellForRow({0, 1}));
  ASSERT_TRUE(zero);
  // The homework list words a zero differently from the behaviour list, where the same place reads
  // "未使用".
  EXPECT_EQ(zero->subTitleLabel()->text(), QStringLiteral("无新增"));
  // The row finds its page by name in the registry and titles it with the class name.
  list->didSelectRow(*list->tableView(), {0, 0});
  test::settle();
  ASSERT_EQ(opened_.size(), 1u) << "a row opens its homework by name";
  EXPECT_EQ(opened_[0]->title(), "三年级一班");

  // Counted just before the pull, so the comparison covers this one load and not the requests made
  // earlier in the test.
  const size_t before = requests_.size();
  ScrollAttachment::of(list->tableView(), ScrollAttachment::Kind::kPullToRefresh)->trigger();
  test::settle();
  EXPECT_EQ(requests_.size(), before + 1) << "a pull loads the list again";
  EXPECT_EQ(requests_.back(), "GetHomeworkCountListReq");
}

// Before the event loop deletes a replaced chart, only the chart drawn shows: a replaced one
// stood over the date line at its first size. The chosen figure's arrow shows from the start.
TEST_F(StatisticsScreenTest, OnlyTheChartDrawnShowsAndTheFirstButtonHasItsArrow) {
  // Counts the charts that would show when their parent does. Direct children are enough, because
  // charts are placed straight in the view that draws them.
  const auto shownCharts = [](QWidget* parent) {
    int shown = 0;
    for (auto* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
      shown += dynamic_cast<QKLBarChartView*>(child) && child->isVisibleTo(parent) ? 1 : 0;
    }
    return shown;
  };
  auto homework = show(HomeworkStatisticsController::instantiate(services(20003)));
  StatisticsChartHeader* header = homework->header();
  ASSERT_TRUE(header);
  EXPECT_EQ(shownCharts(header), 1);
  EXPECT_TRUE(header->itemButton(1)->arrowImageView()->isVisibleTo(header));
  // No settle follows: the replaced chart still exists at this point, so the count of 1 shows that
  // it was hidden and not merely deleted.
  header->press(2);
  EXPECT_EQ(shownCharts(header), 1);
  EXPECT_FALSE(header->itemButton(1)->arrowImageView()->isVisibleTo(header));
  EXPECT_TRUE(header->itemButton(2)->arrowImageView()->isVisibleTo(header));

  auto behaviour = show(QKLCount4BehaviorController::instantiate(services(20003)));
  QKLCount4BehaviorHeaderView* figures = behaviour->headerView();
  ASSERT_TRUE(figures);
  figures->teachers()->button()->click();
  // On the behaviour screen the charts are children of graphicView, not of the header itself.
  EXPECT_EQ(shownCharts(figures->graphicView()), 1);
}

TEST_F(StatisticsScreenTest, AParentAskingStatisticsSeesTheServersRefusal) {
  auto behaviour = show(QKLCount4BehaviorController::instantiate(services(20011)));
  EXPECT_TRUE(tipShows(behaviour->tableView()));
  // A refused load leaves the table without its header, so the tip stands alone instead of above
  // empty figures.
  EXPECT_EQ(behaviour->tableView()->tableHeaderView(), nullptr);
  auto homework = show(HomeworkStatisticsController::instantiate(services(20011)));
  EXPECT_TRUE(tipShows(homework->tableView()));
  EXPECT_FALSE(homework->header());
  auto list = show(QKLStatisticClassListViewController::instantiateWhithType(services(20011), 0));
  // The class list reports a refusal through the overlay, whereas the two statistics screens put a
  // tip on their table.
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
}

// The legends name the class chart's series whichever figure is drawn. (Page views are the
// shell's, logged for every screen under its class name.)
TEST_F(StatisticsScreenTest, LegendsStayTheClassCharts) {
  alter_ = [](std::shared_ptr<ProtocolStruct>& body) {
    auto rsp = std::dynamic_pointer_cast<QKLGetBehaviorCountRsp>(body);
    if (!rsp || !rsp->behaviorCount()) return;
    // The class chart's second series is left untitled on purpose of the comparison: "上周" must
    // come from the fallback, even though the teacher chart has a title for it.
    rsp->behaviorCount()->classChart()->data1()->setTitle("班级本周");
    rsp->behaviorCount()->teacherChart()->data1()->setTitle("老师本周");
    rsp->behaviorCount()->teacherChart()->data2()->setTitle("老师上周");
  };
  auto screen = show(QKLCount4BehaviorController::instantiate(services(20003)));
  QKLCount4BehaviorHeaderView* header = screen->headerView();
  EXPECT_EQ(header->graphicView()->thisWeek()->text(), QStringLiteral("班级本周"));
  EXPECT_EQ(header->graphicView()->lastWeek()->text(), QStringLiteral("上周"));
  // The chart's title follows the click but the legends stay. Had they followed too, they would
  // read "老师本周" and "老师上周".
  header->teachers()->button()->click();
  test::settle();
  EXPECT_EQ(header->graphicView()->title()->text(), QStringLiteral("使用老师数"));
  EXPECT_EQ(header->graphicView()->thisWeek()->text(), QStringLiteral("班级本周"));
  EXPECT_EQ(header->graphicView()->lastWeek()->text(), QStringLiteral("上周"));
}

// A class list answered with a reply of another kind shows the failure, not an empty list.
TEST_F(StatisticsScreenTest, AClassListReplyOfAnotherKindIsAFailure) {
  alter_ = [](std::shared_ptr<ProtocolStruct>& body) {
    // The answer is valid but of the wrong type, a homework count instead of a count list. Other
    // replies pass through untouched.
    if (std::dynamic_pointer_cast<QKLGetHomeworkCountListRsp>(body)) body = std::make_shared<QKLGetHomeworkCountRsp>();
  };
  auto list = show(QKLStatisticClassListViewController::instantiateWhithType(services(20003), 0));
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
  EXPECT_EQ(list->tableView()->numberOfRows(0), 0);
}

TEST_F(StatisticsScreenTest, ThisWeekAndLastWeekPaintInTheirColoursAtTheBarCentres) {
  // The chart is used by itself, outside a window; it needs just a size and data before it can be
  // rendered.
  QKLBarChartView chart;
  chart.resize(355, 200);
  chart.setData({{"周一", "周二"}, {{{3, 4}, kThisWeekRgb}, {{4, 2}, kLastWeekRgb}}});
  // The image has twice the chart's size in pixels, 710 by 400 for 355 by 200, and the ratio of 2
  // keeps the painting in the chart's own units.
  QImage image(chart.size() * 2, QImage::Format_ARGB32);
  image.setDevicePixelRatio(2);
  // A new QImage holds undefined pixels, so the background is filled first.
  image.fill(Qt::white);
  chart.render(&image);
  const auto layout = chart.layout();
  // Two labels with two series each give 4 bars.
  ASSERT_EQ(layout.bars.size(), 4u);
  for (const auto& bar : layout.bars) {
    // The layout is in the chart's units and pixel() wants image pixels, so the centre is doubled:
    // a bar at x 10 with width 20 has its centre at 20, which is pixel 40.
    const QPoint centre(static_cast<int>((bar.rect.x + bar.rect.width / 2) * 2), static_cast<int>((bar.rect.y + bar.rect.height / 2) * 2));
    // The mask removes the alpha byte, leaving the red, green and blue that the colour constants
    // hold.
    EXPECT_EQ(image.pixel(centre) & 0xFFFFFF, bar.series == 0 ? kThisWeekRgb : kLastWeekRgb) << bar.series << " " << bar.label;
  }
}

}  // namespace
}  // namespace qkl
