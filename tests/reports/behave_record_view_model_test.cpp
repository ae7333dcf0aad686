/*
 * Checks the recording of behaviour marks, from the pupils' rows through counting to submission,
 * and the choice of class and subject. RecordModelTest puts the record view model on a fake server
 * and a real manager: preparing it lays out the rows, giving marks raises counts on checked rows,
 * and recordReportSignal sends the counts that are not zero. After a success the manager announces
 * the class to its listeners. The remaining tests cover the manager alone and the category view
 * model, which lists a class's subjects.
 */
#include <gtest/gtest.h>

#include "ReportsTesting.h"
#include "reports/QKLBehaveCategoryViewModel.h"
#include "reports/QKLBehaveRecordManager.h"
#include "reports/QKLBehaveRecordViewModel.h"

namespace {

using namespace qkl::testing;

class RecordModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    configs_ = std::make_shared<qkl::ReportServices::BehaviourConfig>();
    // The configured counts are 1 and -1: they are not the pupils' counts.
    (*configs_)[301] = config({subject(300, "课堂纪律", {}, {value(1, 1, ""), value(0, -1, "http://i/flower")}),
                               subject(5, "单值", {}, {value(1, 2)})},
                              value(0, 0, "http://i/default"));
    pupils_ = {student(1, "张三"), student(2, "李四"), student(3, "Tom"), student(4, "陈一"), student(5, "赵六"),
               student(6, std::nullopt)};
  }

  // The rows are laid out inside this call from pupils_ and configs_, so a test that needs other
  // pupils or another configuration changes those members first. Only class 301 has pupils; a
  // different id gives a null class.
  std::unique_ptr<QKLBehaveRecordViewModel> makeModel(int64_t subjectId, int64_t classId = 301) {
    qkl::ReportServices services;
    services.send = [this](auto request) { return server_.send(request); };
    services.behaviourConfig = [this] { return configs_; };
    services.classInfoWithId = [this](int64_t id) { return id == 301 ? classInfo(301, "三年级一班", false, pupils_) : nullptr; };
    services.recordManager = &manager_;
    auto model = std::make_unique<QKLBehaveRecordViewModel>(services);
    model->prepareReportDataWithClassId(classId, subjectId);
    return model;
  }

  static std::vector<std::string> namesOf(const QKLBehaveRecordViewModel& model, int section) {
    std::vector<std::string> names;
    for (int row = 0; row < model.numberOfRecordItemsInSection(section); ++row) {
      names.push_back(model.cellTitleForIndexPath({section, row}).value_or("(none)"));
    }
    return names;
  }

  FakeServer server_;
  QKLBehaveRecordManager manager_;
  std::shared_ptr<qkl::ReportServices::BehaviourConfig> configs_;
  std::vector<std::shared_ptr<QKLStudent>> pupils_;
};

TEST_F(RecordModelTest, PupilsWithoutSeatsAreFiledByInitialAndTheNamelessUnderHash) {
  auto model = makeModel(300);
  ASSERT_TRUE(model->sortKeysArray());
  // Sections are sorted by key, with # in front. Chinese names go by the first letter of their
  // pronunciation: 陈一 under C, 李四 under L, 张三 and 赵六 both under Z.
  EXPECT_EQ(*model->sortKeysArray(), (std::vector<std::string>{"#", "C", "L", "T", "Z"}));
  EXPECT_EQ(namesOf(*model, 0), std::vector<std::string>{"(none)"});
  EXPECT_EQ(namesOf(*model, 1), std::vector<std::string>{"陈一"});
  EXPECT_EQ(namesOf(*model, 3), std::vector<std::string>{"Tom"});
  EXPECT_EQ(namesOf(*model, 4), (std::vector<std::string>{"张三", "赵六"}));
  EXPECT_EQ(model->cellModelForIndexPath({3, 0})->sortKey, std::nullopt);
  EXPECT_EQ(model->heightForHeaderForSection(0), 24);
  // The separator is hidden on a section's last row: section Z has rows 0 and 1, so row 1 hides
  // it. A section out of range does not.
  EXPECT_TRUE(model->isHideSeparatorForIndexPath({4, 1}));
  EXPECT_FALSE(model->isHideSeparatorForIndexPath({4, 0}));
  EXPECT_FALSE(model->isHideSeparatorForIndexPath({9, 0}));
  EXPECT_EQ(model->cellModelForIndexPath({9, 0}), nullptr);
  EXPECT_EQ(model->titleName(), "课堂纪律");
  EXPECT_EQ(model->defaultPresentImageUrlString(), "http://i/default");
}

TEST_F(RecordModelTest, OneSeatNamePutsEveryoneInOneListInClassOrder) {
  // A seat name for one pupil, 李四, is enough to switch off filing by initial; the others stay in
  // the same list at their class position.
  pupils_ = {student(1, "张三"), student(2, "李四", "02"), student(3, "Tom", "")};
  auto model = makeModel(300);
  EXPECT_EQ(*model->sortKeysArray(), std::vector<std::string>{""});
  EXPECT_EQ(model->heightForHeaderForSection(0), 0);
  EXPECT_EQ(namesOf(*model, 0), (std::vector<std::string>{"张三", "李四", "Tom"}));
  EXPECT_EQ(model->cellSubTitleForIndexPath({0, 0}), "");
  EXPECT_EQ(model->cellSubTitleForIndexPath({0, 1}), "02");
}

TEST_F(RecordModelTest, UnknownSubjectOrClassGivesNoRows) {
  auto noSubject = makeModel(77);
  EXPECT_EQ(noSubject->numberOfSections(), 0);
  EXPECT_EQ(noSubject->titleName(), std::nullopt);
  EXPECT_FALSE(noSubject->sortKeysArray());
  auto noClass = makeModel(300, 999);
  EXPECT_EQ(noClass->titleName(), std::nullopt) << "no configuration for the class";
  (*configs_)[999] = (*configs_)[301];
  // An unknown subject leaves the keys null, while a configured subject in a class that
  // classInfoWithId does not find has its title set and its keys present but empty.
  auto notMine = makeModel(300, 999);
  EXPECT_EQ(notMine->titleName(), "课堂纪律");
  ASSERT_TRUE(notMine->sortKeysArray());
  EXPECT_TRUE(notMine->sortKeysArray()->empty());
}

TEST_F(RecordModelTest, GivingMarksCountsCheckedRowsFromZeroAndUnchecksAll) {
  auto model = makeModel(300);
  // itemArray follows the class list, not the sections: rows[0] is 张三, although section 0 shows
  // the nameless pupil.
  const auto& rows = model->itemArray();
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[0]->imageItemArray.at(0).value, 0) << "counts start at 0, not at the configured value";
  EXPECT_EQ(rows[0]->imageItemArray.at(0).localImageName, "anger");
  EXPECT_EQ(rows[0]->imageItemArray.at(1).localImageName, "flower");
  EXPECT_FALSE(model->hasUnSubmitData());
  EXPECT_FALSE(model->ishasAtLeastOneRecord());
  EXPECT_TRUE(model->recordRportArray().empty());

  rows[0]->isChecked = true;
  rows[1]->isChecked = true;
  // giveNegativeRecord adds one to entry 0 of each checked row and givePositiveRecord to entry 1.
  // Both then uncheck the rows, so a second tap without a new choice changes nothing.
  model->giveNegativeRecord();
  EXPECT_EQ(rows[0]->imageItemArray[0].value, 1);
  EXPECT_EQ(rows[1]->imageItemArray[0].value, 1);
  EXPECT_EQ(rows[2]->imageItemArray[0].value, 0);
  EXPECT_EQ(model->checkedItemCount(), 0);
  model->giveNegativeRecord();
  EXPECT_EQ(rows[0]->imageItemArray[0].value, 1) << "nothing checked, nothing given";

  model->updateAllRecordStatus(true);
  EXPECT_EQ(model->checkedItemCount(), 6) << "the nameless pupil is checked by select all too";
  model->givePositiveRecord();
  model->updateAllRecordStatus(false);
  rows[0]->isChecked = true;
  model->giveNegativeRecord();
  EXPECT_TRUE(model->hasUnSubmitData());
  EXPECT_TRUE(model->ishasAtLeastOneRecord());

  // 张三: 2 and 1; 李四: 1 and 1; the four others: 0 and 1.
  auto records = model->recordRportArray();
  // There is one record per pupil and value type whose count is not zero. The four others were
  // given no negative mark, so each sends one record instead of two, which makes 8.
  ASSERT_EQ(records.size(), 2u + 2u + 4u);
  EXPECT_EQ(records[0]->studentId(), 1);
  EXPECT_EQ(records[0]->reportValue()->type(), 1);
  EXPECT_EQ(records[0]->reportValue()->value(), 2);
  // The narrow field keeps only the low 8 bits, 300 - 256 = 44, so the full id has to go in the
  // second field.
  EXPECT_EQ(records[0]->subjectId(), 44);
  EXPECT_EQ(records[0]->subjectId64(), 300) << "an id above 255 travels whole";
  EXPECT_EQ(records[1]->reportValue()->type(), 0);
  EXPECT_EQ(records[1]->reportValue()->value(), 1);
}

TEST_F(RecordModelTest, OneSupportedValueMakesTheSecondGiveOnlyUncheck) {
  // Subject 5 supports one type, so its rows have no entry 1. givePositiveRecord has nothing to
  // raise there, but it still clears the checks.
  auto model = makeModel(5);
  model->updateAllRecordStatus(true);
  model->givePositiveRecord();
  EXPECT_FALSE(model->hasUnSubmitData());
  EXPECT_EQ(model->checkedItemCount(), 0);
  model->updateAllRecordStatus(true);
  model->giveNegativeRecord();
  auto records = model->recordRportArray();
  ASSERT_EQ(records.size(), 6u);
  EXPECT_EQ(records[0]->subjectId(), 5);
  EXPECT_FALSE(records[0]->subjectId64IsSet()) << "an 8-bit subject has no 64-bit id";
}

TEST_F(RecordModelTest, SubmissionSendsTheRecordsThenAnnouncesTheClass) {
  std::vector<std::vector<int64_t>> heard;
  manager_.behaveRecordSucessd().signal().subscribeNext([&](const auto& ids) { heard.push_back(ids); });
  auto model = makeModel(300);
  model->updateAllRecordStatus(true);
  model->giveNegativeRecord();

  // The refusal comes first and the same model then submits again, so a failure must also end the
  // submitting state; otherwise the retry would send nothing.
  server_.fail(qkl::Error{qkl::kAppErrorDomain, 403, "只有本班老师可以登记", {}});
  std::optional<qkl::Error> failed;
  model->recordReportSignal().subscribe([](bool) {}, [&](const qkl::Error& e) { failed = e; });
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->reason, "只有本班老师可以登记");
  EXPECT_TRUE(heard.empty());
  EXPECT_TRUE(model->hasUnSubmitData()) << "a failed submission keeps the counts";

  server_.reply(std::make_shared<QKLRecordPerformanceReportRsp>());
  bool completed = false;
  bool announcedBefore = false;
  // Notes at the moment of completion whether the announcement was already out; looking at heard
  // afterwards could not show the order.
  model->recordReportSignal().subscribe([](bool) {}, [](const auto&) {}, [&] {
    completed = true;
    announcedBefore = !heard.empty();
  });
  EXPECT_TRUE(completed);
  EXPECT_FALSE(announcedBefore) << "the screen leaves first, then the class is announced";
  EXPECT_EQ(heard, (std::vector<std::vector<int64_t>>{{301}}));
  auto sent = std::dynamic_pointer_cast<QKLRecordPerformanceReportReq>(server_.requests.back());
  // Six pupils have one negative mark each; their untouched positive counts are left out.
  EXPECT_EQ(sent->records()->size(), 6u);
  EXPECT_FALSE(sent->insteadOfUserIdIsSet());
  EXPECT_FALSE(sent->commentsIsSet());
}

TEST_F(RecordModelTest, ASecondSubmissionWhileOneRunsSendsNothing) {
  auto model = makeModel(300);
  model->updateAllRecordStatus(true);
  model->giveNegativeRecord();
  server_.hold = true;
  server_.reply(std::make_shared<QKLRecordPerformanceReportRsp>());
  model->recordReportSignal().subscribeNext([](bool) {});
  EXPECT_TRUE(model->isSubmitting());
  // The second submission completes at once, without a request of its own, so its subscriber is
  // not left waiting.
  bool secondEnded = false;
  model->recordReportSignal().subscribe([](bool) {}, [](const auto&) {}, [&] { secondEnded = true; });
  EXPECT_TRUE(secondEnded);
  EXPECT_EQ(server_.requests.size(), 1u);
  server_.release(0);
  EXPECT_FALSE(model->isSubmitting());
}

TEST(RecordManager, AnnouncementsAreNotReplayed) {
  QKLBehaveRecordManager manager;
  // Sent before anyone listens, so it is lost: a screen that needs the news must already be
  // subscribed.
  manager.behaveRecordSucessd().sendNext({301});
  std::vector<std::vector<int64_t>> heard;
  manager.behaveRecordSucessd().signal().subscribeNext([&](const auto& ids) { heard.push_back(ids); });
  EXPECT_TRUE(heard.empty());
  manager.behaveRecordSucessd().sendNext({302});
  EXPECT_EQ(heard, (std::vector<std::vector<int64_t>>{{302}}));
}

TEST(CategoryModel, ChoosesTheClassAndListsItsSubjects) {
  auto configs = std::make_shared<qkl::ReportServices::BehaviourConfig>();
  (*configs)[301] = config({subject(1, "课堂纪律"), subject(300, "作业")});
  (*configs)[302] = config({});
  (*configs)[309] = config({subject(2, "毕业")});
  auto classes = std::make_shared<qkl::ReportServices::ClassList>(qkl::ReportServices::ClassList{
      classInfo(301, "一班"), classInfo(309, "毕业班", true), classInfo(302, "二班"), classInfo(303, "三班")});
  struct Case {
    const char* name;
    qkl::ReportServices::ClassList classes;
    int64_t given;
    std::optional<std::string> title;
    int64_t chosen;
    int rows;
  };
  // Graduated classes are set aside when a class is picked. With one class left, 302 replaces the
  // given 301; with several, a given id stays and 0 takes the first. 309 gets no title, yet its
  // subject is still listed, because the configuration is looked up by the id that was kept.
  const Case cases[] = {
      {"no class given: the first", *classes, 0, "一班", 301, 2},
      {"the second given", *classes, 302, "二班", 302, 0},
      {"a graduated one given: no title, id kept", *classes, 309, std::nullopt, 309, 1},
      {"a single class", {classInfo(302, "二班"), classInfo(309, "毕业班", true)}, 301, "二班", 302, 0},
      {"only graduated classes", {classInfo(309, "毕业班", true)}, 0, std::nullopt, 0, 0},
  };
  for (const auto& c : cases) {
    qkl::ReportServices services;
    auto list = std::make_shared<qkl::ReportServices::ClassList>(c.classes);
    services.fetchClassList = [list] { return qkl::Signal<std::shared_ptr<qkl::ReportServices::ClassList>>::just(list); };
    services.fetchBehaviourConfig = [configs] {
      return qkl::Signal<std::shared_ptr<qkl::ReportServices::BehaviourConfig>>::just(configs);
    };
    QKLBehaveCategoryViewModel model(services);
    model.setClassId(c.given);
    bool loaded = false;
    // The configuration is asked for only once the class list has completed, so loaded turns true
    // only when both steps have ended.
    model.fetchClassList().subscribe([](bool) {}, [](const auto&) {}, [&] {
      model.fetchPerformanceConfig().subscribe([](bool) {}, [](const auto&) {}, [&] { loaded = true; });
    });
    ASSERT_TRUE(loaded) << c.name;
    EXPECT_EQ(model.chooseClass(), c.title) << c.name;
    EXPECT_EQ(model.classId(), c.chosen) << c.name;
    EXPECT_EQ(model.numberOfBehaveCategory(), c.rows) << c.name;
    if (c.chosen == 301) {
      EXPECT_EQ(model.nameOfBehaveCategoryAtIndexPath(1), "作业");
      EXPECT_EQ(model.subjectIdWithIndex(1), 300);
      EXPECT_EQ(model.subjectIdWithIndex(2), -1);
      EXPECT_EQ(model.nameOfBehaveCategoryAtIndexPath(2), std::nullopt);
    }
    // Compares addresses: a shared class object would let a change made in the model reach the
    // list it was given.
    EXPECT_NE(model.classList().empty() ? nullptr : model.classList().front().get(), list->front().get())
        << "the model keeps copies";
  }
  QKLBehaveCategoryViewModel model({});
  model.setClassId(301);
  EXPECT_EQ(model.numberOfBehaveCategory(), 0) << "no configuration yet";
}

}  // namespace
