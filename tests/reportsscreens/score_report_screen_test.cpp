// The score reports on screen over the development server: a parent's and a pupil's exams page by
// page with their labels, the blocks without a page, the report page's address, and a teacher's
// refusal; offscreen.

#include <gtest/gtest.h>

#include <algorithm>

#include "devserver/reports/ReportsService.h"
#include "reports/screens/QKLBehaveBrowseViews.h"
#include "reports/screens/QKLReportParentCell.h"
#include "reports/screens/QKLReportParentController.h"
#include "reports/screens/ReportScreenServices.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "ui/NavigationController.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Shows the score report screen to a chosen viewer over an in-process service and checks its
// model, grid geometry, paging and the address of the detail page. show wires the callbacks, which
// record requests, statistic events, cleared counters and opened addresses in the fixture, and
// cell picks an entry from the drawn grid. Two further groups need no screen: they ask the service
// directly who may read a report page, and call the function that builds its address.
class ScoreReportScreenTest : public ::testing::Test {
 protected:
  ScoreReportScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) {}
  // The screen is dropped while the lists its callbacks write to still exist; they are declared
  // after window_ and would be destroyed before it.
  ~ScoreReportScreenTest() override { window_.setRootViewController(nullptr); }

  std::shared_ptr<QKLReportParentController> show(int64_t viewer) {
    ReportScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // The cast keeps the exam request's own type, so tests can read its cursor. A request of
      // another kind would leave a null entry.
      requests_.push_back(std::dynamic_pointer_cast<QKLGetExamSumReq>(request));
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    auto config = std::make_shared<ReportServices::ScoreConfig>();
    // The configuration is keyed by the action id as decimal text, not as a number.
    for (const auto& entry : server_.data().examConfigs()) (*config)[std::to_string(entry->actionId())] = entry;
    s.models.fetchScoreConfig = [config] { return Signal<std::shared_ptr<ReportServices::ScoreConfig>>::just(config); };
    s.models.statistic = [this](const std::string& id, const auto&) { events_.push_back(id); };
    s.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    // The host ends in a slash; the address check below expects the path to follow it directly,
    // without a second one.
    s.scoreReportHost = "https://127.0.0.1:8444/";
    s.qua = "QKL_1.0_linux";
    s.makeTypedWebBrowser = [this](const std::string& url, int type) -> std::shared_ptr<ViewController> {
      // The type is kept beside the address because the test checks both. Null is returned, so the
      // callback supplies no page.
      opened_.emplace_back(url, type);
      return nullptr;
    };
    auto screen = QKLReportParentController::instantiate(s);
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    // A fixed size keeps the geometry checks independent of the platform's default window size.
    window_.resize(375, 667);
    window_.show();
    test::settle();
    test::settle();
    return screen;
  }
  // The entry cell on screen at `item` of the first grid row of `section`.
  QKLReportParentCell* cell(QKLReportParentController& screen, int section, int item) {
    QWidget* row = screen.collectionView()->cellForRow({section, 0});
    if (!row) return nullptr;
    std::vector<QKLReportParentCell*> shown;
    for (QWidget* child : row->findChildren<QWidget*>()) {
      auto* entry = dynamic_cast<QKLReportParentCell*>(child);
      // Hidden entries in the row are skipped, so `item` counts just those a reader would see.
      if (entry && entry->isVisibleTo(row)) shown.push_back(entry);
    }
    // Child order need not follow the layout, so the entries are sorted from left to right. `item`
    // counts from 0, and a number past the last entry gives null.
    std::sort(shown.begin(), shown.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    return item < static_cast<int>(shown.size()) ? shown[static_cast<size_t>(item)] : nullptr;
  }

  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::ReportsService service_;
  Window window_;
  std::vector<std::shared_ptr<QKLGetExamSumReq>> requests_;
  std::vector<std::string> events_;
  std::vector<std::string> cleared_;
  std::vector<std::pair<std::string, int>> opened_;
};

TEST_F(ScoreReportScreenTest, AParentReadsHerChildsExamsPageByPageAndOpensTheReportPage) {
  auto screen = show(20011);
  EXPECT_EQ(cleared_, std::vector<std::string>{"main.score"});
  EXPECT_EQ(screen->title(), "李小红的成绩报告") << "the child's name";
  QKLReportParentViewModel* model = screen->viewModel();
  ASSERT_EQ(model->reportCount(), 5);
  EXPECT_EQ(model->scoreCellTitleStringForIndexPath({0, 0}), "总分");
  EXPECT_EQ(model->scoreCellTitleStringForIndexPath({0, 1}), "班级排名");
  // An entry without a label gives no title but still has its value, so one must not be used to
  // decide the other.
  EXPECT_EQ(model->scoreCellTitleStringForIndexPath({1, 2}), std::nullopt) << "an entry the configuration does not label";
  EXPECT_TRUE(model->scoreCellValueStringForIndexPath({1, 2}));
  // Section 9 lies beyond the five loaded reports and gives -1 instead of an exam id.
  EXPECT_EQ(model->examIdForIndexPath({9, 0}), -1);

  TableView* grid = screen->collectionView();
  EXPECT_EQ(grid->rectForHeader(0).height(), 54);
  // Each entry's value stands under its label, both centred in the entry, apart.
  for (int item = 0; item < 3; ++item) {
    QKLReportParentCell* entry = cell(*screen, 0, item);
    ASSERT_TRUE(entry) << "item " << item;
    // geometry() is relative to the parent, so the centres are compared with half the entry's
    // width and not with a place in the grid.
    const QRect label = entry->title()->geometry();
    const QRect value = entry->label1()->geometry();
    EXPECT_FALSE(entry->label1()->text().isEmpty());
    // QRect::bottom() is top + height - 1. A label at top 10 with height 20 ends at 29, so a value
    // starting at 30 counts as below it.
    EXPECT_LE(label.bottom(), value.top()) << "item " << item;
    EXPECT_EQ(label.center().x(), entry->width() / 2) << "item " << item;
    EXPECT_EQ(value.center().x(), entry->width() / 2) << "item " << item;
  }
  ASSERT_EQ(grid->numberOfRows(0), 1) << "three entries fill one grid row";

  // The next page asks after the first page's cursor and only adds.
  EXPECT_FALSE(requests_.front()->contextIsSet());
  // With a page already loaded, this asks for the next one. The cursor is "5", and the two new
  // reports join the five held: 5 + 2 = 7.
  screen->refreshReport();
  test::settle();
  ASSERT_EQ(requests_.size(), 2u);
  ASSERT_TRUE(requests_.back()->context());
  EXPECT_EQ(requests_.back()->context()->member(), "5");
  ASSERT_EQ(model->reportCount(), 7);
  // An unset hasMore counts as true here, so the check passes just when the reply has said that
  // nothing more follows.
  EXPECT_FALSE(model->hasMore().value_or(true));
  // Section 6 is the seventh and last report; it has no detail page and so neither button nor
  // head.
  EXPECT_FALSE(model->isShowScoreDetailButtonForSection(6));
  EXPECT_EQ(screen->heightForHeader(*grid, 6), 0) << "no head without a page";

  screen->openDetail(0);
  EXPECT_EQ(events_, std::vector<std::string>{"20800_01"});
  ASSERT_EQ(opened_.size(), 1u);
  const auto& [url, type] = opened_.front();
  EXPECT_EQ(type, 1);
  EXPECT_EQ(url.rfind("https://127.0.0.1:8444/project/report.php?", 0), 0u) << url;
  EXPECT_NE(url.find("examId=" + std::to_string(model->examIdForIndexPath({0, 0}))), std::string::npos) << url;
  EXPECT_NE(url.find("qua=QKL_1.0_linux"), std::string::npos) << url;
  // The address carries the child's id 40002, not the parent's session id 20011.
  EXPECT_NE(url.find("userId=40002"), std::string::npos) << "the family id of a parent: " << url;
}

TEST_F(ScoreReportScreenTest, APupilSeesOwnExamsUnderOwnNickname) {
  auto screen = show(20021);
  EXPECT_EQ(screen->title(), "张小明的成绩报告");
  EXPECT_EQ(screen->viewModel()->reportCount(), 5);
  EXPECT_EQ(screen->viewModel()->reportUserId(), 20021);
  // The development data numbers an exam as pupil id times 100 plus a counter: 40001 * 100 + 1 =
  // 4000101. The session id 20021 appears in reportUserId instead.
  EXPECT_EQ(screen->viewModel()->examIdForIndexPath({0, 0}), 40001 * 100 + 1);
}

TEST_F(ScoreReportScreenTest, ATeachersSessionShowsTheServersRefusalAsTheTip) {
  auto screen = show(20001);
  EXPECT_EQ(screen->viewModel()->reportCount(), 0);
  // The tip belongs to the grid, so it is looked up there; the null check comes before its
  // visibility is asked.
  QNTipView* tip = tipView(screen->collectionView());
  ASSERT_TRUE(tip);
  EXPECT_TRUE(tip->isVisible());
}

TEST_F(ScoreReportScreenTest, TheReportPageAnswersOnlyForTheSessionsPupil) {
  // This is 4000201, the first exam of pupil 40002. The next two refusals each change one argument
  // of the accepted call, so each shows its own check.
  const int64_t exam = 40002 * 100 + 1;
  auto [ok, text] = service_.scoreReportText(20011, 40002, exam);
  EXPECT_TRUE(ok);
  EXPECT_NE(text.find("总分"), std::string::npos) << text;
  EXPECT_FALSE(service_.scoreReportText(20011, 40001, exam).first) << "another pupil's id";
  EXPECT_FALSE(service_.scoreReportText(20011, 40002, 40001 * 100 + 1).first) << "another pupil's exam";
  EXPECT_FALSE(service_.scoreReportText(20001, 20001, exam).first) << "a teacher's session";
}

TEST(ScoreReportAddress, HttpsOnTheConfiguredHostOnly) {
  // 5000000000 is above 4294967295, the largest unsigned 32-bit number, so the id must stay 64
  // bits wide until it is printed.
  EXPECT_EQ(scoreReportAddress("https://school.example/", 5000000000LL, 7, "q"),
            "https://school.example/project/report.php?examId=5000000000&userId=7&qua=q");
  // A plain http host and an empty host both give no address at all, rather than a partial one.
  EXPECT_EQ(scoreReportAddress("http://school.example/", 1, 7, "q"), std::nullopt);
  EXPECT_EQ(scoreReportAddress("", 1, 7, "q"), std::nullopt);
}

}  // namespace
}  // namespace qkl
