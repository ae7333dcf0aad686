/*
 * Checks how behaviour reports are fitted to a class's configured subjects, and how the browse
 * view model turns pages of them into sections, cells and header texts. The first tests call copy,
 * normaliseReport and replenishInfo directly on small hand-made reports. The rest go through
 * BrowseModelTest, where a fake server hands out queued replies: a test queues its pages, loads
 * them, then reads the model by section and row. makeModel fetches the class list and the
 * configuration before it chooses the class, so later calls find both.
 */
#include <gtest/gtest.h>

#include "reports/BehaviourSubjects.h"
#include "reports/QKLBehaveBrowseViewModel.h"
#include "ReportsTesting.h"

namespace {

using namespace qkl::testing;
using IndexPath = qkl::CellIndexPath;

// Reads the ids through compatibleSubjectId, so an id above 255 comes back whole: 300 stays 300,
// where subjectId would give 300 - 256 = 44. The report must have a subject list, even an empty
// one.
std::vector<int64_t> idsOf(const QKLPerformanceReport& report) {
  std::vector<int64_t> ids;
  for (const auto& s : *report.subjects()) ids.push_back(s->compatibleSubjectId());
  return ids;
}

TEST(BehaviourSubjects, CopyKeepsTheSixtyFourBitIdAndSharesTheValueLists) {
  auto original = subject(300, "课堂纪律", {value(1, 2)}, {value(1, 0), value(2, 0)});
  auto copy = original->copy();
  EXPECT_EQ(copy->subjectId(), 44);
  EXPECT_EQ(copy->subjectId64(), 300);
  EXPECT_EQ(copy->compatibleSubjectId(), 300);
  // Compares the pointers, not the elements: the copy is shallow, so a value changed through one
  // subject shows in the other.
  EXPECT_EQ(copy->values(), original->values());
  EXPECT_EQ(copy->supportValues(), original->supportValues());
  EXPECT_EQ(subject(44, "x")->copy()->compatibleSubjectId(), 44);
}

TEST(BehaviourSubjects, ShowDetailIsNeitherComparedNorEncoded) {
  auto a = report(1, {subject(1, "A")});
  auto b = report(1, {subject(1, "A")});
  a->setShowDetail(true);
  EXPECT_TRUE(a->isEqual(*b));
  EXPECT_EQ(a->hash(), b->hash());
}

// Configuration A (1), B (2), C (300); each row: the report's subjects, what they become.
TEST(BehaviourSubjects, NormalisationFitsReportsToTheConfiguredSubjects) {
  struct Case {
    const char* name;
    std::vector<int64_t> held;
    std::vector<int64_t> expected;
  };
  // A report keeps its own subjects and order, minus unconfigured ones, only if no configured
  // subject is missing; otherwise it gets the whole configured list. {300, 9, 1, 2} has 1, 2 and
  // 300, so it just loses 9. {1, 2, 7, 8} is longer than the configuration but lacks 300, so it
  // becomes {1, 2, 300}. The length alone therefore decides nothing.
  const Case cases[] = {
      {"only C: rebuilt in configured order", {300}, {1, 2, 300}},
      {"an extra subject is dropped, own order kept", {300, 9, 1, 2}, {300, 1, 2}},
      {"same count, other ids: rebuilt", {7, 8, 9}, {1, 2, 300}},
      {"exactly the configured ones keep their order", {2, 300, 1}, {2, 300, 1}},
      {"more than configured yet lacking one: rebuilt", {1, 2, 7, 8}, {1, 2, 300}},
      {"none", {}, {1, 2, 300}},
  };
  auto cfg = config({subject(1, "A"), subject(2, "B"), subject(300, "C")});
  for (const auto& c : cases) {
    Subjects held;
    for (int64_t id : c.held) held.push_back(subject(id, std::nullopt, {value(1, 1)}));
    auto r = report(5, held);
    qkl::normaliseReport(*r, cfg.get(), {}, nullptr, {});
    EXPECT_EQ(idsOf(*r), c.expected) << c.name;
  }
}

TEST(BehaviourSubjects, RebuiltSubjectsAreEmptyAndNamedAndWithoutConfigurationAllGo) {
  auto cfg = config({subject(1, "A"), subject(300, "C")});
  // The report lacks subject 1, which forces a rebuild: 1 is created without values, while 300
  // still has its value list afterwards.
  auto r = report(5, {subject(300, std::nullopt, {value(1, 3)})});
  qkl::ReportServices::BehaviourConfig map{{301, cfg}};
  // Icons are looked up by subject id and then by value type, both written as decimal strings, and
  // the id is the full one, not 44.
  qkl::ReportServices::PresentationIcons icons{{"300", {{"1", "http://icons/300-1.png"}}}};
  qkl::normaliseReport(*r, cfg.get(), {}, &map, icons);
  ASSERT_EQ(r->subjects()->size(), 2u);
  const auto& a = r->subjects()->at(0);
  EXPECT_EQ(a->subjectName(), "A");
  EXPECT_EQ(a->values(), nullptr);
  const auto& c = r->subjects()->at(1);
  EXPECT_EQ(c->subjectName(), "C") << "a nameless subject takes the configured name";
  EXPECT_EQ(c->values()->at(0)->iconPresentationURL(), "http://icons/300-1.png");

  auto bare = report(6, {subject(1, "A"), subject(2, "B")});
  qkl::normaliseReport(*bare, nullptr, {}, nullptr, {});
  EXPECT_TRUE(bare->subjects()->empty());
}

TEST(BehaviourSubjects, ReplenishLeavesUnconfiguredSubjectsAlone) {
  qkl::ReportServices::BehaviourConfig map{{301, config({subject(1, "A")})}};
  qkl::ReportServices::PresentationIcons icons{{"1", {{"2", "http://icons/1-2.png"}}}};
  // Type 2 has an icon in the map and type 5 has none, so the address is replaced in one value and
  // cleared in the other.
  auto known = subject(1, "自己的名字", {value(2, 1, "old"), value(5, 1, "old")});
  qkl::replenishInfo(*known, &map, icons);
  EXPECT_EQ(known->subjectName(), "自己的名字") << "a name it has is kept";
  EXPECT_EQ(known->values()->at(0)->iconPresentationURL(), "http://icons/1-2.png");
  EXPECT_EQ(known->values()->at(1)->iconPresentationURL(), std::nullopt) << "a type without an icon loses its address";
  // Subject 9 is in no configuration, so its address is left as it was, not cleared as for type 5
  // above.
  auto stranger = subject(9, std::nullopt, {value(2, 1, "old")});
  qkl::replenishInfo(*stranger, &map, icons);
  EXPECT_EQ(stranger->values()->at(0)->iconPresentationURL(), "old");
}

// Gives each test its own server, configuration, class list and user. The services capture this
// and read the members when called, so a test can swap user_ after the model exists and the next
// query sees the new user. The model must not outlive the fixture.
class BrowseModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configs_ = std::make_shared<qkl::ReportServices::BehaviourConfig>();
    (*configs_)[301] = config({subject(1, "A", {}, {value(1, 0, "http://i/1"), value(2, 0, "http://i/2")}),
                               subject(300, "C", {}, {value(1, 0), value(2, 0)})},
                              value(0, 0, "http://i/default"));
    classes_ = std::make_shared<qkl::ReportServices::ClassList>(
        qkl::ReportServices::ClassList{classInfo(301, "三年级一班"), classInfo(309, "毕业班", true)});
    user_ = user(1);
  }

  std::unique_ptr<QKLBehaveBrowseViewModel> makeModel() {
    qkl::ReportServices services;
    services.send = [this](auto request) { return server_.send(request); };
    services.currentUser = [this] { return user_; };
    services.fetchClassList = [this] { return qkl::Signal<std::shared_ptr<qkl::ReportServices::ClassList>>::just(classes_); };
    services.fetchBehaviourConfig = [this] {
      return qkl::Signal<std::shared_ptr<qkl::ReportServices::BehaviourConfig>>::just(configs_);
    };
    services.behaviourConfig = [this] { return configs_; };
    auto model = std::make_unique<QKLBehaveBrowseViewModel>(services);
    model->fetchClassList().subscribeNext([](bool) {});
    model->fetchPerformanceConfig().subscribeNext([](bool) {});
    model->setClassId(301);
    return model;
  }

  static std::shared_ptr<QKLGetPerformanceReportRsp> page(std::vector<std::shared_ptr<QKLPerformanceReport>> reports,
                                                          std::string cursor, bool more) {
    auto made = std::make_shared<QKLGetPerformanceReportRsp>();
    made->setReports(std::make_shared<std::vector<std::shared_ptr<QKLPerformanceReport>>>(std::move(reports)));
    auto context = std::make_shared<QKLCommonPageContext>();
    context->setMember(std::move(cursor));
    made->setContext(context);
    made->setHasMore(more);
    return made;
  }

  // Loads a page as the screen does; answers the error, if any.
  std::optional<qkl::Error> load(QKLBehaveBrowseViewModel& model) {
    // The error is caught by reference in a local and read as soon as subscribe returns, so this
    // works only while the server answers during the call. The test that holds replies subscribes
    // by itself.
    std::optional<qkl::Error> failed;
    model.setLoadMore(true);
    model.fetchBehaviourPeportSignal().subscribe([](const auto&) {}, [&](const qkl::Error& e) { failed = e; });
    return failed;
  }

  FakeServer server_;
  std::shared_ptr<qkl::ReportServices::BehaviourConfig> configs_;
  std::shared_ptr<qkl::ReportServices::ClassList> classes_;
  std::shared_ptr<QKLUserInfo> user_;
};

TEST_F(BrowseModelTest, PagesFollowTheCursorAndATeachersNewReportsArriveCollapsed) {
  auto model = makeModel();
  server_.reply(page({report(1, {subject(300, std::nullopt, {value(1, 2), value(2, 1)})})}, "p1", true));
  server_.reply(page({report(2, {})}, "p2", false));
  ASSERT_FALSE(load(*model));
  auto first = std::dynamic_pointer_cast<QKLGetPerformanceReportReq>(server_.requests.at(0));
  EXPECT_EQ(first->classId(), 301);
  EXPECT_FALSE(first->contextIsSet());
  EXPECT_FALSE(first->subjectIdIsSet());
  // Expands section 0 between the two loads, to show that appending a page keeps its state while
  // the new section 1 starts collapsed.
  model->reverseReprotStatusWithIndexPath({0, 0});
  ASSERT_FALSE(load(*model));
  auto second = std::dynamic_pointer_cast<QKLGetPerformanceReportReq>(server_.requests.at(1));
  EXPECT_EQ(second->context()->member(), "p1");
  EXPECT_EQ(model->reportCount(), 2);
  EXPECT_TRUE(model->showDetailForSection(0));
  EXPECT_FALSE(model->showDetailForSection(1));
  EXPECT_EQ(model->cellCountForReportForIndex(0), 2);
  EXPECT_EQ(model->cellCountForReportForIndex(1), 0);
  EXPECT_EQ(model->hasMore(), false);
  EXPECT_TRUE(model->canRecordBehave());

  // The report holding only C: A rebuilt empty in front, showing the default icon and no count.
  EXPECT_EQ(model->cellTitleStringForIndexPath({0, 0}), "A");
  EXPECT_EQ(model->valuesCountForIndexPath({0, 0}), 0);
  EXPECT_EQ(model->cellImageUrlForIndexPath({0, 0}, 0), "http://i/default");
  EXPECT_EQ(model->cellValueStringForIndexPath({0, 0}, 0), std::nullopt);
  EXPECT_EQ(model->cellValueStringForIndexPath({0, 1}, 1), "1");
  EXPECT_EQ(model->cellImageUrlForIndexPath({5, 0}, 0), std::nullopt);
}

TEST_F(BrowseModelTest, HeaderTotalsAndColumns) {
  auto model = makeModel();
  server_.reply(page({report(1, {subject(1, "A", {value(1, 2), value(2, 0)}),
                                 subject(300, "C", {value(1, 3), value(0, 0)})})},
                     "p1", false));
  ASSERT_FALSE(load(*model));
  struct Case {
    int section, type;
    std::optional<std::string> total;
  };
  // Type 1 totals 2 + 3 = 5 over the section's subjects. A type that no subject holds, such as 7,
  // gives 0 like one held with a zero count. A negative type or a section outside the loaded one
  // gives no text, so an invalid ask differs from a real zero.
  const Case cases[] = {{0, 1, "5"}, {0, 2, "0"}, {0, 0, "0"}, {0, 7, "0"}, {0, -1, std::nullopt}, {1, 1, std::nullopt},
                        {-1, 1, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(model->headerTotalCountWithSection(c.section, c.type), c.total) << c.section << "/" << c.type;
  }
  EXPECT_EQ(model->valueTypeWithIndex(0), 1);
  EXPECT_EQ(model->valueTypeWithIndex(1), 2);
  // An index outside the columns gives -1. Passed on, that -1 yields neither a total nor an image
  // address, so the calls can be chained without a check between them.
  EXPECT_EQ(model->valueTypeWithIndex(2), -1);
  EXPECT_EQ(model->valueTypeWithIndex(-1), -1);
  EXPECT_EQ(model->headerImageUrlwithValueType(2), "http://i/2");
  EXPECT_EQ(model->headerImageUrlwithValueType(-1), std::nullopt);
}

TEST_F(BrowseModelTest, PrivilegeOneDropsTheReportsButKeepsTheCursorAndTipsOnlyReplaceWithText) {
  auto model = makeModel();
  user_ = user(0, "李", std::string("李妈妈"));
  auto locked = page({report(1, {})}, "p1", true);
  // Status 1 locks the page: its report is not added, but its cursor and hasMore are taken over,
  // so paging can go on from p1.
  locked->setPrivilegeStatus(1);
  locked->setBuyUrl("https://127.0.0.1/buy");
  auto tip = std::make_shared<QKLTip>();
  tip->setContent("开通服务");
  locked->setTip(tip);
  server_.reply(locked);
  auto blankTip = page({report(1, {})}, "p2", false);
  // This tip has no content, so it must not replace the earlier one. The reply sets no purchase
  // address either, and the first one stays.
  blankTip->setTip(std::make_shared<QKLTip>());
  server_.reply(blankTip);

  ASSERT_FALSE(load(*model));
  EXPECT_EQ(model->reportCount(), 0);
  EXPECT_EQ(model->privilegeStatus(), 1);
  EXPECT_EQ(model->context()->member(), "p1");
  EXPECT_EQ(model->hasMore(), true);
  ASSERT_FALSE(load(*model));
  EXPECT_EQ(model->tip()->content(), "开通服务");
  EXPECT_EQ(model->buyUrl(), "https://127.0.0.1/buy");
  EXPECT_TRUE(model->showDetailForSection(0)) << "a parent sees every report expanded";
}

TEST_F(BrowseModelTest, AFailedPageChangesNothing) {
  auto model = makeModel();
  server_.reply(page({report(1, {})}, "p1", true));
  server_.fail(qkl::Error{qkl::kAppErrorDomain, 502, "服务器错误", {}});
  ASSERT_FALSE(load(*model));
  auto error = load(*model);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->code, 502);
  EXPECT_EQ(model->reportCount(), 1);
  EXPECT_EQ(model->context()->member(), "p1");
  // The loading flag has to fall on the error path too; left up, it would make later loads send
  // nothing.
  EXPECT_FALSE(model->isLoading());
}

TEST_F(BrowseModelTest, AClassChangeDropsThePageOnItsWayAndALoadDuringALoadSendsNothing) {
  auto model = makeModel();
  server_.hold = true;
  server_.reply(page({report(1, {})}, "old", true));
  server_.reply(page({report(2, {}), report(3, {})}, "new", false));
  bool oldEnded = false;
  int oldValues = 0;
  model->fetchBehaviourPeportSignal().subscribe([&](const auto&) { ++oldValues; }, [](const auto&) {}, [&] { oldEnded = true; });
  model->fetchBehaviourPeportSignal().subscribeNext([](const auto&) {});
  EXPECT_EQ(server_.requests.size(), 1u) << "a second load while one runs sends nothing";

  // From here the held request belongs to a class no longer shown. Its signal completes without a
  // value, so its subscriber is not left waiting, and the next load is free to send.
  model->setClassId(302);
  model->clearReports();
  EXPECT_TRUE(oldEnded);
  model->fetchBehaviourPeportSignal().subscribeNext([](const auto&) {});
  // The stale page arrives first. If it were accepted, the model would end with 1 + 2 = 3 reports
  // instead of 2.
  server_.release(0);
  server_.release(1);
  EXPECT_EQ(oldValues, 0);
  EXPECT_EQ(model->reportCount(), 2) << "only the new class's page";
  EXPECT_EQ(model->context()->member(), "new");
}

TEST_F(BrowseModelTest, RolesNamesAndRecording) {
  auto model = makeModel();
  struct Case {
    std::shared_ptr<QKLUserInfo> who;
    int64_t classId;
    bool canRecord;
    std::optional<std::string> name;
    std::string title;
  };
  // Recording needs role 1 and a class not known as graduated: 309 is refused, but 555, which is
  // in no class list, is allowed. Role 2 is named by its nickname, role 0 by the third argument of
  // user. Without a user there is no name, and the title stands alone.
  const Case cases[] = {
      {user(1), 301, true, "", "在校表现"},
      {user(1), 309, false, "", "在校表现"},
      {user(1), 555, true, "", "在校表现"},
      {user(2, "小张"), 301, false, "小张", "小张的在校表现"},
      {user(0, "李", std::string("李妈妈")), 301, false, "李妈妈", "李妈妈的在校表现"},
      {user(0, "李"), 301, false, "", "在校表现"},
      {nullptr, 301, false, std::nullopt, "在校表现"},
  };
  for (const auto& c : cases) {
    user_ = c.who;
    model->setClassId(c.classId);
    EXPECT_EQ(model->canRecordBehave(), c.canRecord) << c.title;
    EXPECT_EQ(model->studentNameWithIndexPath(std::nullopt), c.name) << c.title;
    EXPECT_EQ(model->titleWithSubTitle("在校表现"), c.title);
  }
}

TEST_F(BrowseModelTest, TeachersSeeSeatAndPupilOthersTheTitle) {
  auto model = makeModel();
  auto r = report(1, {});
  r->setStudent(student(1, "张三", "01"));
  server_.reply(page({r}, "p1", false));
  ASSERT_FALSE(load(*model));
  EXPECT_EQ(model->firstLabelTextWithIndexPath({0, 0}), "01");
  EXPECT_EQ(model->seconedLabelTextWithIndexPath({0, 0}), "张三");
  EXPECT_EQ(model->studentNameWithIndexPath(IndexPath{0, 0}), "张三");
  user_ = user(0);
  EXPECT_EQ(model->firstLabelTextWithIndexPath({0, 0}), std::nullopt);
  EXPECT_EQ(model->seconedLabelTextWithIndexPath({0, 0}), "报告");
}

TEST_F(BrowseModelTest, CellsPerRowAreKeptOnlyForExistingSections) {
  auto model = makeModel();
  server_.reply(page({report(1, {})}, "p1", false));
  ASSERT_FALSE(load(*model));
  EXPECT_EQ(model->getCellCountPerRowForSection(0), 1u);
  // The count comes first and the section second. Section 0 takes 3 cells; section 1 does not
  // exist, so its 4 is ignored and it still reads as the default 1.
  model->updateOrInsertCellCountPerRow(3, 0);
  model->updateOrInsertCellCountPerRow(4, 1);
  EXPECT_EQ(model->getCellCountPerRowForSection(0), 3u);
  EXPECT_EQ(model->getCellCountPerRowForSection(1), 1u);
}

}  // namespace
