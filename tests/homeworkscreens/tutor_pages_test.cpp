// The learning analysis, the tutor's information and the tutor's profile on screen over the
// development server, offscreen: opened from the analyses list, by the tutor's name and avatar,
// and by the profile's layout link; failures and a link without a tutor.

#include <gtest/gtest.h>

#include <algorithm>

#include "common/screens/LayoutController.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/QKLAttributedLabel.h"
#include "common/screens/QNTipView.h"
#include "common/screens/ViewTips.h"
#include "devserver/homework/HomeworkService.h"
#include "foundation/ErrorReason.h"
#include "homework/QKLHomeworkManager.h"
#include "homework/screens/HomeworkScreenServices.h"
#include "homework/screens/QKLDetailInformationCell.h"
#include "homework/screens/QKLGradeAnalyzeController.h"
#include "homework/screens/QKLLearningAnalysisController.h"
#include "homework/screens/QKLTeacherInfoCommentCell.h"
#include "homework/screens/TutorPageModels.h"
#include "homework/screens/TutorPageViews.h"
#include "protocol/zq/ZqTypes.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/UiTestSupport.h"
#include "ui/Window.h"

namespace qkl {
namespace {

// The pages run against the development server's service within the test process: send hands it
// the encoded request directly and turns the reply into a signal. What happens on the way is kept
// in three lists: commands asked (requests_), analysis ids announced by the hub (dots) and links
// the pages wanted opened (opened_).
class TutorPagesTest : public ::testing::Test {
 protected:
  TutorPagesTest() : server_(devserver::MessageServer::Options{}), service_(server_, {}) {
    // Links can be turned into pages only after this registration, so it is done before any test
    // body. Pages opened by link ask as viewer 20011.
    registerTutorPages(services(20011));
    dots_ += hub_->learningAnalysisRedDot().signal().subscribeNext([this](const int64_t& id) { dots.push_back(id); });
  }
  // The pages hold closures that capture this fixture, so they are taken off the window while its
  // members are still alive.
  ~TutorPagesTest() override { window_.setRootViewController(nullptr); }

  // The viewer is fixed in the returned services, so two sets made here can ask as different
  // families while sharing one hub, one request list and one failure switch.
  HomeworkScreenServices services(int64_t viewer) {
    HomeworkScreenServices s;
    s.models.send = [this, viewer](std::shared_ptr<ProtocolStruct> request) {
      // Recorded before the failure switch is looked at, so a request that fails still counts as
      // asked.
      requests_.push_back(request->command());
      if (failAll_) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 500, "injected", {}});
      auto reply = service_.handle(request->command(), request->encode(), viewer);
      // The service has two ways to refuse: no reply at all becomes code 404, and a reply with a
      // code other than 0 passes on its own code and message. Pages see both as an error of the
      // signal.
      if (!reply) return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, 404, "unknown", {}});
      if (reply->code != 0) {
        return Signal<std::shared_ptr<ProtocolStruct>>::error(Error{kAppErrorDomain, reply->code, reply->message, {}});
      }
      return Signal<std::shared_ptr<ProtocolStruct>>::just(reply->body);
    };
    s.models.hub = hub_;
    // The link is only noted down and nothing opens, so a test that wants the page builds it from
    // the recorded text.
    s.openURL = [this](const std::string& url) { opened_.push_back(url); };
    return s;
  }
  // The returned pointer does not own the controller; the window does, as its root. A later call
  // replaces that root, so pointers into an earlier screen should not be used after it.
  NavigationController* show(std::shared_ptr<ViewController> screen) {
    auto navigation = std::make_shared<NavigationController>(std::move(screen));
    window_.setRootViewController(navigation);
    window_.show();
    test::settle();
    return navigation.get();
  }
  // The analysis list of `viewer`, its row `row` tapped.
  LayoutController* openAnalysis(int64_t viewer, int row) {
    auto list = QKLLearningAnalysisController::instantiate(services(viewer));
    NavigationController* navigation = show(list);
    QKLGradeAnalyzeController* content = list->contentController();
    // The selection is called directly instead of clicking a cell; settling then lets the new page
    // be pushed and its request be answered.
    content->didSelectRow(*content->tableView(), {0, row});
    test::settle();
    // The cast gives null when the top screen is of another kind, so callers assert on the result
    // before using it.
    return dynamic_cast<LayoutController*>(navigation->topViewController().get());
  }
  template <class T>
  static T* header(LayoutController& page) {
    QWidget* host = page.tableView()->tableHeaderView();
    // The wanted view is looked for inside the header's host widget; a table without a header
    // gives null, as does a header of another type.
    return host ? host->findChild<T*>() : nullptr;
  }
  static std::string rowText(LayoutController& page, int row, bool title) {
    auto* cell = dynamic_cast<QKLDetailInformationCell*>(page.tableView()->cellForRow({0, row}));
    // A text instead of a null pointer, so that a row of another kind fails its comparison with a
    // readable value and does not crash the test.
    if (!cell) return "<none>";
    return (title ? cell->title() : cell->content())->text().toStdString();
  }
  size_t count(const std::string& command) const { return std::count(requests_.begin(), requests_.end(), command); }

  test::ApplicationScope app_;
  devserver::MessageServer server_;
  devserver::HomeworkService service_;
  std::shared_ptr<QKLHomeworkManager> hub_ = std::make_shared<QKLHomeworkManager>();
  // Holds the subscription to the hub's red dot; when it is disposed of, nothing more is added to
  // dots.
  ScopedDisposable dots_;
  std::vector<int64_t> dots;
  std::vector<std::string> requests_;
  std::vector<std::string> opened_;
  // Read anew on each send, so a test can load one page normally and make the next request fail.
  bool failAll_ = false;
  Window window_;
};

TEST_F(TutorPagesTest, AnAnalysisShowsItsTutorAndSectionsAndEachOpeningAsksAndAnnouncesAgain) {
  LayoutController* page = openAnalysis(20011, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->navigationItem()->title(), "学情分析");
  auto* top = header<QKLDetailGradeAnalyzeView>(*page);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->title()->text().toStdString(), "第50周学情分析：计算准确率明显提高");
  EXPECT_EQ(top->name()->text().toStdString(), "刘老师");
  ASSERT_EQ(top->name()->links().size(), 1u) << "the whole name is one link";
  EXPECT_EQ(top->college()->text().toStdString(), "实验小学");
  // The expected text comes from the model's own formatter, so the check does not depend on the
  // time zone of the machine.
  EXPECT_EQ(top->time()->text().toStdString(), QKLDetailLearningAnalyzeModel::time(1765800000));
  ASSERT_EQ(page->tableView()->numberOfRows(0), 3);
  EXPECT_EQ(rowText(*page, 0, true), "本周概况");
  EXPECT_EQ(rowText(*page, 2, true), "学习建议");
  EXPECT_GT(page->tableView()->rectForRow({0, 0}).height(), 60) << "rows are as high as their text";
  // One opening announces its analysis once; 610 is the id of the first row.
  EXPECT_EQ(dots, std::vector<int64_t>{610});

  // The name pushes the tutor's page with the record the analysis carried; nothing is asked.
  const size_t asked = requests_.size();
  // Activates the first link of the label, as a tap on the name would. The count taken just before
  // shows later that the tutor's page made no request.
  top->name()->activateAccessibleLink(0);
  test::settle();
  auto* tutor = dynamic_cast<LayoutController*>(page->navigationController()->topViewController().get());
  // The analysis page is a LayoutController too, so the cast alone would also succeed if nothing
  // had been pushed; the comparison rules that out.
  ASSERT_TRUE(tutor && tutor != page);
  auto* info = header<QKLTeacherInformationView>(*tutor);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->name()->text().toStdString(), "刘老师");
  EXPECT_EQ(info->gender()->text().toStdString(), "女");
  EXPECT_EQ(info->educationAge()->text().toStdString(), "8年教龄");
  EXPECT_EQ(rowText(*tutor, 0, true), "从业经历");
  EXPECT_NE(rowText(*tutor, 0, false).find("任教八年"), std::string::npos);
  EXPECT_EQ(requests_.size(), asked);

  // The avatar opens the same page by its link, which carries the whole record.
  top->goToAction();
  ASSERT_EQ(opened_.size(), 1u);
  // The new page gets nothing but the link's text, so whatever its model knows about the tutor has
  // to be encoded in it, the long introduction included.
  auto linked = LayoutController::instantiateWithLayoutLink(opened_[0]);
  ASSERT_TRUE(linked);
  auto* model = dynamic_cast<QKLTeacherInformationModel*>(linked->viewModel().get());
  ASSERT_TRUE(model && model->teacher());
  EXPECT_EQ(model->teacher()->name(), "刘老师");
  EXPECT_NE(model->teacher()->introduction().value_or("").find("任教八年"), std::string::npos);

  // This shows a new list in the window, so page, top and tutor from above belong to a replaced
  // screen and are not used again.
  LayoutController* again = openAnalysis(20011, 0);
  ASSERT_TRUE(again);
  // The request count covers the whole test: one for each opening, so the second opening did not
  // reuse the first answer. The red dot is announced again in the same way.
  EXPECT_EQ(count("GetLearningAnalysisReq"), 2u);
  EXPECT_EQ(dots, (std::vector<int64_t>{610, 610}));
}

TEST_F(TutorPagesTest, AFailedAnalysisShowsTheErrorAndAnEmptyPageAndAnnouncesNothing) {
  auto list = QKLLearningAnalysisController::instantiate(services(20011));
  NavigationController* navigation = show(list);
  // Switched on only after the list has loaded, so that there is a row to select and just the
  // analysis request fails.
  failAll_ = true;
  list->contentController()->didSelectRow(*list->contentController()->tableView(), {0, 0});
  test::settle();
  auto* page = dynamic_cast<LayoutController*>(navigation->topViewController().get());
  ASSERT_TRUE(page);
  ASSERT_TRUE(ProgressOverlay::current());
  // The expected text is made from an error equal to the one that send injects, so it follows any
  // change in the wording of errorMessage.
  EXPECT_EQ(ProgressOverlay::current()->labelText().toStdString(), errorMessage(Error{kAppErrorDomain, 500, "injected", {}}));
  EXPECT_EQ(page->tableView()->numberOfRows(0), 0);
  auto* top = header<QKLDetailGradeAnalyzeView>(*page);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->title()->text().isEmpty());
  EXPECT_TRUE(dots.empty());

  // Another family's analysis is refused by the server.
  failAll_ = false;
  // A model without a page is enough here. It asks as viewer 20002 for analysis 610, which the
  // first test opens as 20011, and it shares the hub, so a wrong announcement would show up in
  // dots.
  QKLDetailLearningAnalyzeModel other(services(20002));
  other.setAnalysisId(610);
  bool failed = false;
  // The subscription has to stay alive until settle has run, or the error would have nobody to
  // reach; it ends with the test, as does the flag it writes to.
  ScopedDisposable watch(other.getLearningAnalysis().subscribe([](const bool&) {}, [&failed](const Error&) { failed = true; }, [] {}));
  test::settle();
  EXPECT_TRUE(failed);
  EXPECT_TRUE(dots.empty());
}

TEST_F(TutorPagesTest, TheProfileLinkShowsTheTutorHisFiguresAndCommentsFetchedOncePerOpening) {
  // The request list is not cleared between rounds, so the count has to equal the round: 1, then
  // 2. Fetching twice per opening would already give 2 in the first.
  for (int opening = 1; opening <= 2; ++opening) {
    auto page = LayoutController::instantiateWithLayoutLink(teacherProfileLink(7001));
    ASSERT_TRUE(page);
    show(page);
    EXPECT_EQ(count("GetTeacherInfoReq"), static_cast<size_t>(opening));
  }
  // The loop's own pointer has gone out of scope, so the page of the second opening is reached
  // through the window.
  auto* navigation = dynamic_cast<NavigationController*>(window_.rootViewController().get());
  ASSERT_TRUE(navigation);
  auto* page = dynamic_cast<LayoutController*>(navigation->topViewController().get());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->navigationItem()->title(), "辅导老师资料");
  auto* top = header<QKLTeacherProfileHeaderView>(*page);
  ASSERT_TRUE(top);
  EXPECT_EQ(top->name()->text().toStdString(), "刘老师");
  EXPECT_EQ(top->gender()->text().toStdString(), "女");
  EXPECT_EQ(top->age()->text().toStdString(), "8年教龄");
  EXPECT_EQ(top->school()->text().toStdString(), "实验小学");
  TableView& table = *page->tableView();
  ASSERT_EQ(table.numberOfRows(0), 3) << "the figures and two comments";
  auto* figures = dynamic_cast<QKLTecherInfoCell*>(table.cellForRow({0, 0}));
  ASSERT_TRUE(figures);
  EXPECT_EQ(figures->course()->text().toStdString(), "小学数学");
  EXPECT_EQ(figures->creditPoint()->text().toStdString(), "96");
  EXPECT_EQ(figures->answerCount()->text().toStdString(), "1280");
  EXPECT_EQ(figures->reviewCount()->text().toStdString(), "3562");
  auto* comment = dynamic_cast<QKLTeacherInfoCommentCell*>(table.cellForRow({0, 1}));
  ASSERT_TRUE(comment);
  EXPECT_EQ(comment->name()->text().toStdString(), "王妈妈");
  // Finding the label at position 0 means that the text begins with it; the date behind it is not
  // compared.
  EXPECT_EQ(comment->date()->text().toStdString().rfind("发布时间：", 0), 0u);
  // The tip may have been removed or merely hidden, and both count as gone.
  EXPECT_FALSE(tipView(page->view()) && tipView(page->view())->isVisible()) << "the loading tip went";
}

TEST_F(TutorPagesTest, AFailedProfileOrOneWithoutATutorShowsTheFailureTip) {
  struct Case {
    int64_t teacherId;
    bool fail;
    size_t requests;
  };
  // In the first case the request is made and fails. Ids 0 and -3 name no tutor, so nothing is
  // asked and the tip comes at once. For 4242 the request goes out normally and the server's
  // answer leads to the tip.
  const Case cases[] = {{7001, true, 1}, {0, false, 0}, {-3, false, 0}, {4242, false, 1}};
  for (const Case& c : cases) {
    // Cleared for each case, so the expected number counts that case alone.
    requests_.clear();
    failAll_ = c.fail;
    auto page = LayoutController::instantiateWithLayoutLink(teacherProfileLink(c.teacherId));
    ASSERT_TRUE(page);
    show(page);
    SCOPED_TRACE(c.teacherId);
    EXPECT_EQ(count("GetTeacherInfoReq"), c.requests);
    QNTipView* tip = tipView(page->view());
    ASSERT_TRUE(tip);
    EXPECT_TRUE(tip->isVisible());
    EXPECT_EQ(tip->tipLabel()->text().toStdString(), "加载失败了...");
    // After a failure the table has no section at all, so no empty rows appear behind the tip.
    EXPECT_EQ(page->tableView()->numberOfSections(), 0);
  }
}

TEST(TeacherInformationModelTest, GenderAndTeachingAgeOfAnyRecord) {
  test::ApplicationScope app;
  struct Case {
    std::optional<int32_t> gender;  // none: no record at all
    int32_t age;
    const char* genderText;
    const char* ageText;
  };
  // Genders 0, 1 and 2 have a text of their own and 3 gives an empty one. Without a record the
  // page shows the same gender text as for 0, and an age of 0 years.
  const Case cases[] = {{0, 3, "未知", "3年教龄"}, {1, 12, "男", "12年教龄"}, {2, 0, "女", "0年教龄"},
                        {3, 1, "", "1年教龄"},     {std::nullopt, 0, "未知", "0年教龄"}};
  for (const Case& c : cases) {
    auto model = std::make_shared<QKLTeacherInformationModel>();
    // Without a gender the model gets no teacher at all; the age in that row of the table is then
    // not used.
    if (c.gender) {
      auto teacher = std::make_shared<ZQTeacherInfo>();
      teacher->setGender(*c.gender);
      teacher->setTeachingAge(c.age);
      model->setTeacher(teacher);
    }
    // Through its link, as the avatar opens it.
    registerTutorPages(HomeworkScreenServices{});
    // The record travels as text: this model writes the link and the page reads a second model
    // from it, so gender and age have to survive both steps.
    auto page = LayoutController::instantiateWithLayoutLink(model->urlForScheme("qkl", QKLTeacherInformationModel::kStoryboard));
    ASSERT_TRUE(page);
    Window window;
    window.setRootViewController(page);
    window.show();
    test::settle();
    auto* view = page->tableView()->tableHeaderView()->findChild<QKLTeacherInformationView*>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->gender()->text().toStdString(), c.genderText);
    EXPECT_EQ(view->educationAge()->text().toStdString(), c.ageText);
    // The page is taken off the window before the local window is destroyed at the end of this
    // round.
    window.setRootViewController(nullptr);
  }
}

}  // namespace
}  // namespace qkl
