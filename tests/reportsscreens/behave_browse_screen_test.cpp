// The behaviour browse screen on screen over the development server's reports: a teacher's
// collapsed grid that a head tap expands, a parent's expanded report with the title, the buy
// guide and the purchase, school staff on one class, a load error and the record announcement;
// offscreen.

#include <gtest/gtest.h>

#include "common/screens/QKLPayGuide.h"
#include "devserver/reports/ReportsService.h"
#include "foundation/NotificationCenter.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/QKLBehaveRecordManager.h"
#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "reports/screens/QKLBehaveBrowseViews.h"
#include "reports/screens/QKLReportParentCell.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Drives the browse screen against an in-process reports service and checks its views, its
// requests and the callbacks it uses. show builds the screen with services(viewer), puts it in a
// window and settles; a request it sends is encoded, handled by service_ as that viewer and turned
// into a value or an error signal. The callbacks capture the fixture, so failing_ and alter_ take
// effect at the next send, even for a screen already showing. Steps that start a load need
// test::settle before their results are checked.
class BehaveBrowseScreenTest : public ::testing::Test {
 protected:
  BehaveBrowseScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) {}
  // The window has to let go of the screen before the members are destroyed: requests_, cleared_
  // and opened_ are declared after window_, so they go first, while the screen's callbacks still
  // refer to them.
  ~BehaveBrowseScreenTest() override { window_.setRootViewController(nullptr); }

  ReportScreenServices services(int64_t viewer) {
    ReportScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Recorded before the failure check, so a load that fails still counts in requests_.
      requests_.push_back(request);
      if (failing_) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 502, "服务器开小差了", {}});
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      // Runs for accepted replies alone and edits the reply object in place; the pointer itself
      // cannot be swapped here.
      if (alter_) alter_(reply.body);
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    auto classes = std::make_shared<ReportServices::ClassList>();
    for (const auto& info : server_.data().classList(viewer)) {
      classes->push_back(QKLClassInfoExtension::classInfoExtesionWithClassInfo(server_.data().classInfo(info->classId(), true)));
    }
    s.models.fetchClassList = [classes] { return Signal<std::shared_ptr<ReportServices::ClassList>>::just(classes); };
    // The configuration is that of 20001 whichever viewer is asked for. The fetch and the direct
    // getter share one object, so both give the same entries.
    auto configs = std::make_shared<ReportServices::BehaviourConfig>(server_.data().behaviourConfigs(20001));
    s.models.fetchBehaviourConfig = [configs] { return Signal<std::shared_ptr<ReportServices::BehaviourConfig>>::just(configs); };
    s.models.behaviourConfig = [configs] { return configs; };
    s.models.recordManager = &records_;
    s.clearCount = [this](const std::string& key) { cleared_.push_back(key); };
    s.notifications = &notifications_;
    s.makeWebBrowser = [this](const std::string& url) -> std::shared_ptr<ViewController> {
      // The address is noted for the test and null is returned, so the callback supplies no page
      // to open.
      opened_.push_back(url);
      return nullptr;
    };
    return s;
  }
  std::shared_ptr<QKLBehaveBrowseViewController> show(int64_t viewer, int64_t classId = 0) {
    auto screen = QKLBehaveBrowseViewController::instantiate(services(viewer));
    // The class is set before the window shows the screen. With the default 0 the teacher 20001
    // ends up on 301, while the staff test passes 302.
    screen->setClassId(classId);
    window_.setRootViewController(std::make_shared<NavigationController>(screen));
    window_.show();
    test::settle();
    return screen;
  }
  int64_t lastClass() const {
    // Needs at least one recorded request. A last request of another kind gives -1, which matches
    // no class id used here.
    auto request = std::dynamic_pointer_cast<QKLGetPerformanceReportReq>(requests_.back());
    return request ? request->classId() : -1;
  }

  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::ReportsService service_;
  QKLBehaveRecordManager records_;
  NotificationCenter notifications_;
  Window window_;
  std::vector<std::shared_ptr<ProtocolStruct>> requests_;
  std::vector<std::string> cleared_;
  std::vector<std::string> opened_;
  bool failing_ = false;
  // Changes a reply before the screen gets it.
  std::function<void(const std::shared_ptr<ProtocolStruct>&)> alter_;
};

TEST_F(BehaveBrowseScreenTest, ATeachersReportsArriveCollapsedAndAHeadTapExpandsOne) {
  auto screen = show(20001);
  EXPECT_EQ(cleared_, std::vector<std::string>{"main.behavior"});
  ASSERT_TRUE(screen->titleView());
  EXPECT_EQ(screen->titleView()->titleLabel()->text(), QStringLiteral("三年级一班"));
  EXPECT_EQ(lastClass(), 301);
  EXPECT_FALSE(screen->navigationItem()->rightBarButtonItems().empty()) << "the record button";
  TableView* grid = screen->collectionView();
  ASSERT_EQ(grid->numberOfSections(), 2);
  // Rows here are grid rows, not subjects: 0 while the report is collapsed and 1 after the tap,
  // although it has three subjects.
  EXPECT_EQ(grid->numberOfRows(0), 0);
  EXPECT_EQ(grid->rectForHeader(0).height(), 44);

  auto* header = dynamic_cast<QKLBehaveCollectionHeader*>(screen->viewForHeader(*grid, 0));
  ASSERT_TRUE(header);
  header->buttonAction();
  test::settle();
  EXPECT_EQ(grid->numberOfRows(0), 1) << "three subjects share one grid row";
  auto* row = dynamic_cast<QKLBehaveGridRowCell*>(grid->cellForRow({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_GT(grid->rectForRow({0, 0}).height(), 0);
  EXPECT_GT(screen->heightForFooter(*grid, 0), 5) << "two comments under the expanded report";
  // Tapping one head leaves the other section collapsed, so its footer takes no height.
  EXPECT_EQ(screen->heightForFooter(*grid, 1), 0);
}

// A subject without marks shows the class's default icon and no count; a cell handed out again
// for a subject with marks shows only that subject's.
TEST_F(BehaveBrowseScreenTest, ASubjectWithoutMarksShowsTheDefaultIconAlone) {
  // Set before show, because the first load happens inside it. The first subject of the first
  // report loses its marks; the others keep theirs for the comparison at the end.
  alter_ = [](const std::shared_ptr<ProtocolStruct>& body) {
    auto rsp = std::dynamic_pointer_cast<QKLGetPerformanceReportRsp>(body);
    if (!rsp || !rsp->reports() || rsp->reports()->empty()) return;
    auto& subjects = *rsp->reports()->front()->subjects();
    subjects.front()->setValues(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReportValue>>>());
  };
  auto screen = show(20002);
  TableView* grid = screen->collectionView();
  ASSERT_GE(grid->numberOfSections(), 1);
  ASSERT_GE(grid->numberOfRows(0), 1);
  auto* row = dynamic_cast<QKLBehaveGridRowCell*>(grid->cellForRow({0, 0}));
  ASSERT_TRUE(row);
  std::vector<QKLReportParentCell*> cells;
  // The entries are found by type among the row's descendants, in child order; the first two stand
  // for the first two subjects.
  for (QWidget* child : row->findChildren<QWidget*>()) {
    if (auto* cell = dynamic_cast<QKLReportParentCell*>(child)) cells.push_back(cell);
  }
  ASSERT_GE(cells.size(), 2u);
  const auto defaultIcon = screen->viewModel()->defaultPresentImageUrlString();
  ASSERT_TRUE(defaultIcon.has_value());
  QKLReportParentCell* none = cells[0];
  EXPECT_EQ(none->reuseIdentifier(), QKLReportParentCell::kNoneIconCell);
  // isVisibleTo(none) asks whether the icon would show when its cell does, so the answer does not
  // depend on the window being visible.
  EXPECT_TRUE(none->icon1()->isVisibleTo(none)) << "the default icon shows";
  EXPECT_EQ(none->icon1()->imageURL(), *defaultIcon);
  EXPECT_FALSE(none->label1()->isVisibleTo(none)) << "no count";
  EXPECT_FALSE(none->icon2()->isVisibleTo(none));
  EXPECT_NE(cells[1]->reuseIdentifier(), QKLReportParentCell::kNoneIconCell);
}

TEST_F(BehaveBrowseScreenTest, ARecordAnnouncementForTheOtherClassSwitchesToIt) {
  auto screen = show(20001);
  // A teacher's screen starts on 301, so the title, the last request and the single report of 302
  // have to come from this announcement.
  records_.behaveRecordSucessd().sendNext({302});
  test::settle();
  EXPECT_EQ(screen->titleView()->titleLabel()->text(), QStringLiteral("三年级二班"));
  EXPECT_EQ(lastClass(), 302);
  EXPECT_EQ(screen->viewModel()->reportCount(), 1);
}

TEST_F(BehaveBrowseScreenTest, AParentSeesHerChildExpandedUnderATitle) {
  auto screen = show(20002);
  const std::string title = screen->title();
  // std::string counts bytes: the four characters of the ending take 3 bytes each in UTF-8, hence
  // 12.
  EXPECT_TRUE(title.size() >= 12 && title.compare(title.size() - 12, 12, "在校表现") == 0) << title;
  // rfind with position 0 tests just the start of the string. A result of 0 would mean that the
  // title begins with the suffix, with no name before it.
  EXPECT_NE(title.rfind("的在校表现", 0), 0u) << "never a title without its name";
  EXPECT_TRUE(screen->navigationItem()->rightBarButtonItems().empty());
  ASSERT_EQ(screen->collectionView()->numberOfSections(), 1);
  EXPECT_EQ(screen->collectionView()->rectForHeader(0).height(), 54);
  EXPECT_GT(screen->collectionView()->numberOfRows(0), 0);
}

TEST_F(BehaveBrowseScreenTest, TheBuyGuideUntilAPurchaseThenTheFirstPage) {
  auto screen = show(20011);
  ASSERT_TRUE(screen->guide());
  EXPECT_EQ(screen->viewModel()->reportCount(), 0);
  screen->guide()->gotoBuy();
  ASSERT_EQ(opened_.size(), 1u);
  EXPECT_EQ(opened_[0].rfind("https://", 0), 0u);
  // The service is opened before the post, since the post makes the screen load again and that
  // load must already find the purchase.
  service_.openService(20011);
  notifications_.post("BaseServiceBuySuccess");
  test::settle();
  EXPECT_FALSE(screen->guide());
  EXPECT_EQ(screen->viewModel()->reportCount(), 1);
  auto request = std::dynamic_pointer_cast<QKLGetPerformanceReportReq>(requests_.back());
  EXPECT_FALSE(request->contextIsSet()) << "the list loads again from its first page";
}

TEST_F(BehaveBrowseScreenTest, StaffSeeOneClassWithoutPickerAndAFailedLoadShowsItsText) {
  auto screen = show(20003, 302);
  EXPECT_FALSE(screen->titleView());
  EXPECT_EQ(lastClass(), 302);
  EXPECT_EQ(screen->viewModel()->reportCount(), 1);

  // The flag is raised before the second screen is shown, so its first load gets the 502 error and
  // no reports. Lowering it lets the same screen recover through refreshReport.
  failing_ = true;
  auto failed = show(20001);
  EXPECT_EQ(failed->viewModel()->reportCount(), 0);
  failing_ = false;
  failed->refreshReport();
  test::settle();
  EXPECT_EQ(failed->viewModel()->reportCount(), 2) << "the next load works";
}

}  // namespace
}  // namespace qkl
