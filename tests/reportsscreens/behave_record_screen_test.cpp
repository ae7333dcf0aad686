// The category and record screens on screen over the development server: from the browse
// screen's "登记" to a category, marks for two pupils on the subject above 255, the submission
// and the way back; leaving with checks or counts; an empty submission; a refusal; offscreen.

#include <gtest/gtest.h>

#include "common/screens/StatusOverlay.h"
#include "devserver/reports/ReportsService.h"
#include "protocol/accounts/QKLClassInfoExtension.h"
#include "reports/QKLBehaveRecordManager.h"
#include "reports/screens/QKLBehaveBrowseViewController.h"
#include "reports/screens/QKLBehaveCategoryViewController.h"
#include "reports/screens/QKLBehaveRecordViewController.h"
#include "reports/screens/ReportScreenServices.h"
#include "reports/screens/ReportScreens.h"
#include "ui/AlertController.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ScreenRegistry.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// Walks the category and record screens as the app reaches them, by name from a registry, and
// reads the outcome from the service itself. showBrowse registers the screens and puts the browse
// screen at the root; openRecord pushes a record screen above it. Checking rows, giving a mark and
// submitting are separate steps: a give turns the checks into pending counts, and submit sends
// those counts in one request. Leaving with either checks or counts pending brings up an alert
// first.
class BehaveRecordScreenTest : public ::testing::Test {
 protected:
  BehaveRecordScreenTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) {}
  ~BehaveRecordScreenTest() override {
    window_.setRootViewController(nullptr);
    // StatusOverlay is reached through static calls and is no member of the fixture, so an error
    // shown by one test would still stand when the next begins.
    StatusOverlay::dismiss();
  }

  ReportScreenServices services(int64_t viewer) {
    ReportScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      requests_.push_back(request);
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      // The server's code and text travel on as the signal's error; the refusal test relies on
      // that text reaching the overlay.
      if (reply.code != 0) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply.code, reply.message, {}});
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply.body);
    };
    auto me = server_.userInfo(viewer);
    s.models.currentUser = [me] { return me; };
    auto classes = std::make_shared<ReportServices::ClassList>();
    // The classes are those of 20001 whoever the viewer is. A parent's session therefore still
    // finds class 301, and its refusal comes from the server rather than from a failed lookup.
    for (const auto& info : server_.data().classList(20001)) {
      classes->push_back(QKLClassInfoExtension::classInfoExtesionWithClassInfo(server_.data().classInfo(info->classId(), true)));
    }
    s.models.fetchClassList = [classes] { return Signal<std::shared_ptr<ReportServices::ClassList>>::just(classes); };
    // Looks through the same list that the fetch hands out. An id outside it, such as 999, gives
    // null, which the last test uses for the empty title.
    s.models.classInfoWithId = [classes](int64_t id) -> std::shared_ptr<QKLClassInfoExtension> {
      for (const auto& c : *classes) {
        if (c->classId() == id) return c;
      }
      return nullptr;
    };
    auto configs = std::make_shared<ReportServices::BehaviourConfig>(server_.data().behaviourConfigs(20001));
    s.models.fetchBehaviourConfig = [configs] { return Signal<std::shared_ptr<ReportServices::BehaviourConfig>>::just(configs); };
    s.models.behaviourConfig = [configs] { return configs; };
    s.models.recordManager = &records_;
    // Takes the place of "{domain}" in the category screen's tips, which the first test reads
    // back.
    s.domain = "school.example";
    return s;
  }

  // The screens as the app registers them, the browse screen at the root.
  std::shared_ptr<QKLBehaveBrowseViewController> showBrowse(int64_t viewer) {
    // Registration comes first, since instantiate finds a screen by its name. The viewer chosen
    // here holds for the screens the registry makes afterwards.
    registerReportScreens(registry_, services(viewer));
    auto browse = std::dynamic_pointer_cast<QKLBehaveBrowseViewController>(registry_.instantiate("QKLBehaveBrowseViewController"));
    navigation_ = std::make_shared<NavigationController>(browse);
    window_.setRootViewController(navigation_);
    window_.show();
    test::settle();
    return browse;
  }
  std::shared_ptr<QKLBehaveRecordViewController> openRecord(int64_t classId, int64_t subjectId) {
    showBrowse(20001);
    auto screen = std::dynamic_pointer_cast<QKLBehaveRecordViewController>(registry_.instantiate("QKLBehaveRecordViewController"));
    // Both ids are set before the push, so they are in place when the screen appears. The browse
    // screen underneath gives leaving somewhere to return to.
    screen->setClassId(classId);
    screen->setSubjectedId(subjectId);
    navigation_->pushViewController(screen, false);
    test::settle();
    return screen;
  }
  template <typename T>
  std::shared_ptr<T> top() const {
    // Null when the top screen is of another type, so a check on the result also tests which
    // screen is on top.
    return std::dynamic_pointer_cast<T>(navigation_->topViewController());
  }
  AlertController* alert(ViewController& screen) { return dynamic_cast<AlertController*>(screen.presentedViewController()); }
  size_t recordRequests() const {
    size_t n = 0;
    // Counts by command name, so the loads that the screens make by themselves do not disturb the
    // number.
    for (const auto& r : requests_) n += r->command() == "RecordPerformanceReportReq" ? 1 : 0;
    return n;
  }

  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::ReportsService service_;
  QKLBehaveRecordManager records_;
  ScreenRegistry registry_;
  Window window_;
  std::shared_ptr<NavigationController> navigation_;
  std::vector<std::shared_ptr<ProtocolStruct>> requests_;
};

TEST_F(BehaveRecordScreenTest, FromTheRecordButtonToMarksThatTheServerHoldsAndBackToGrownTotals) {
  auto browse = showBrowse(20001);
  ASSERT_FALSE(browse->navigationItem()->rightBarButtonItems().empty());
  browse->navigationItem()->rightBarButtonItems().back()->action();
  test::settle();
  auto categories = top<QKLBehaveCategoryViewController>();
  ASSERT_TRUE(categories) << "登记 opens the categories";
  ASSERT_TRUE(categories->titleView());
  EXPECT_EQ(categories->titleView()->titleLabel()->text(), QStringLiteral("三年级一班"));
  EXPECT_TRUE(categories->tips()->text().contains(QStringLiteral("school.example")));
  EXPECT_FALSE(categories->tips()->text().contains(QStringLiteral("{domain}")));
  TableView* rows = categories->tableView();
  ASSERT_EQ(rows->numberOfRows(0), 3);
  auto* third = dynamic_cast<QKLBehaveCategoryTableViewCell*>(rows->cellForRow({0, 2}));
  ASSERT_TRUE(third);
  EXPECT_EQ(third->nameLabel()->text(), QStringLiteral("文明礼仪"));

  categories->didSelectRow(*rows, {0, 2});
  test::settle();
  auto record = top<QKLBehaveRecordViewController>();
  ASSERT_TRUE(record);
  EXPECT_EQ(record->classId(), 301);
  // 300 needs more than one byte, so a subject id cut to eight bits anywhere on the way would show
  // up in this test.
  EXPECT_EQ(record->subjectedId(), 300);
  EXPECT_EQ(record->title(), "文明礼仪");
  TableView* pupils = record->tableView();
  ASSERT_EQ(pupils->numberOfSections(), 2) << "李 and 张 by initial";
  EXPECT_EQ(record->sectionIndex()->keys(), (std::vector<std::string>{"L", "Z"}));
  EXPECT_FALSE(record->footerView()->showButtonsView()->isVisible());

  // One pupil in each section is checked. With both chosen, the select-all button turns selected
  // by itself and its title counts 2.
  record->didSelectRow(*pupils, {0, 0});
  record->didSelectRow(*pupils, {1, 0});
  EXPECT_TRUE(record->footerView()->showButtonsView()->isVisible());
  EXPECT_EQ(record->footerView()->selecedBtn()->title(), "全选（已选2人）");
  EXPECT_TRUE(record->footerView()->selecedBtn()->isSelected());
  // The second button gives the second kind of mark. It shows in label2 as 1, while label1 stays
  // hidden because its count is still zero.
  record->footerView()->button2()->click();
  test::settle();
  auto* row = dynamic_cast<QKLBehaviourCheckListTableViewCell*>(pupils->cellForRow({0, 0}));
  ASSERT_TRUE(row);
  EXPECT_FALSE(row->isChecked());
  EXPECT_TRUE(row->label2()->isVisibleTo(row));
  EXPECT_EQ(row->label2()->text(), QStringLiteral("1"));
  EXPECT_FALSE(row->label1()->isVisibleTo(row));
  EXPECT_FALSE(record->footerView()->showButtonsView()->isVisible()) << "a give unchecks every row";

  // Read before the submission, so the later checks compare growth by 1 and do not depend on the
  // marks the development data starts with.
  const int32_t before1 = service_.marks(40001, 300, 2);
  const int32_t before2 = service_.marks(40002, 300, 2);
  record->submit();
  test::settle();
  EXPECT_EQ(recordRequests(), 1u);
  EXPECT_EQ(service_.marks(40001, 300, 2), before1 + 1);
  EXPECT_EQ(service_.marks(40002, 300, 2), before2 + 1);
  // Each recorded subject comes as a pair: the low byte and the full id. For 300 the low byte is
  // 300 - 256 = 44.
  for (const auto& [low, wide] : service_.lastRecordedSubjects()) {
    EXPECT_EQ(wide, 300);
    EXPECT_EQ(low, 300 & 0xFF);
  }
  EXPECT_EQ(top<QKLBehaveBrowseViewController>(), browse) << "back to the browse screen";
  // The stack had grown to browse, category and record; a successful submission removes both upper
  // screens, not just the record screen.
  EXPECT_EQ(navigation_->viewControllers().size(), 1u);
}

TEST_F(BehaveRecordScreenTest, LeavingAsksFirstWhileAnythingIsPendingAndAnEmptySubmissionSendsNothing) {
  auto record = openRecord(301, 300);
  // With no count given, submit ends before any request or overlay, so this can be checked without
  // settling.
  record->submit();
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kHidden);
  EXPECT_EQ(recordRequests(), 0u) << "nothing to send";

  record->didSelectRow(*record->tableView(), {0, 0});
  record->leave();
  ASSERT_TRUE(alert(*record));
  EXPECT_EQ(alert(*record)->message(), "您尚未对选择项进行操作，确认退出吗？");
  // Action 0 cancels and keeps the screen; action 1, used at the end, confirms and leaves.
  alert(*record)->performAction(0);
  test::settle();
  EXPECT_EQ(top<QKLBehaveRecordViewController>(), record) << "取消 stays";

  // The give uses up the check on the first pupil and leaves a count. Checking the second pupil
  // then makes both kinds of pending work exist at once, which shows which message wins.
  record->giveFirst();
  record->didSelectRow(*record->tableView(), {1, 0});
  record->leave();
  ASSERT_TRUE(alert(*record));
  EXPECT_EQ(alert(*record)->message(), "您尚未对选择项进行操作，确认退出吗？") << "checks come before counts";
  alert(*record)->performAction(0);
  test::settle();
  // Selecting the same row again unchecks it. Now the count alone is pending, so the message
  // changes to the one about unsubmitted marks.
  record->didSelectRow(*record->tableView(), {1, 0});
  record->leave();
  ASSERT_TRUE(alert(*record));
  EXPECT_EQ(alert(*record)->message(), "您尚未提交评价，确认退出吗？");
  alert(*record)->performAction(1);
  test::settle();
  EXPECT_TRUE(top<QKLBehaveBrowseViewController>()) << "确定 leaves";
  EXPECT_EQ(recordRequests(), 0u);
}

TEST_F(BehaveRecordScreenTest, ARefusedSubmissionShowsTheServersTextAndKeepsTheCounts) {
  // A parent's session may not record; the screen shows why and keeps what was given.
  registerReportScreens(registry_, services(20011));
  auto screen = std::dynamic_pointer_cast<QKLBehaveRecordViewController>(registry_.instantiate("QKLBehaveRecordViewController"));
  screen->setClassId(301);
  screen->setSubjectedId(300);
  navigation_ = std::make_shared<NavigationController>(screen);
  window_.setRootViewController(navigation_);
  window_.show();
  test::settle();
  // Checks come first, because a give applies to the checked pupils.
  screen->footerView()->actionSelectedAll();
  screen->giveSecond();
  const int32_t before = service_.marks(40001, 300, 2);
  screen->submit();
  test::settle();
  EXPECT_EQ(recordRequests(), 1u);
  EXPECT_EQ(StatusOverlay::state(), StatusOverlay::State::kError);
  EXPECT_FALSE(StatusOverlay::text().isEmpty());
  EXPECT_EQ(service_.marks(40001, 300, 2), before) << "nothing stored";
  // The pending counts survive the refusal, so they are still there for another submission.
  EXPECT_TRUE(screen->viewModel()->ishasAtLeastOneRecord());
  EXPECT_EQ(top<QKLBehaveRecordViewController>(), screen);
}

TEST_F(BehaveRecordScreenTest, TheCategoryScreenListsThePickedClassAndAnUnknownOneKeepsTheEmptyTitle) {
  registerReportScreens(registry_, services(20001));
  // Builds a fresh navigation stack on each call, with the class set before the screen is shown.
  auto open = [this](int64_t classId) {
    auto screen = std::dynamic_pointer_cast<QKLBehaveCategoryViewController>(registry_.instantiate("QKLBehaveCategoryViewController"));
    screen->setClassId(classId);
    navigation_ = std::make_shared<NavigationController>(screen);
    window_.setRootViewController(navigation_);
    window_.show();
    test::settle();
    return screen;
  };
  auto second = open(302);
  EXPECT_EQ(second->titleView()->titleLabel()->text(), QStringLiteral("三年级二班"));
  EXPECT_EQ(second->viewModel()->classId(), 302);
  // Picking a class acts on the screen already open; its class id and rows are checked straight
  // away, without another settle.
  second->chooseClass(301, "三年级一班");
  EXPECT_EQ(second->viewModel()->classId(), 301);
  EXPECT_EQ(second->tableView()->numberOfRows(0), 3);

  auto unknown = open(999);
  EXPECT_TRUE(unknown->titleView()->titleLabel()->text().isEmpty());
  EXPECT_EQ(unknown->tableView()->numberOfRows(0), 0);
}

}  // namespace
}  // namespace qkl
