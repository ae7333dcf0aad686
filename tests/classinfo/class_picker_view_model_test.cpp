/*
 * Exercises the picker of classes on top of a manager that reads its list from a stored profile.
 * Each picker is loaded first and then marked by preselection, by row or through the area that
 * stands for all classes, while a listener gathers the all-checked states it sends. The tests
 * compare the marks with those states and make sure that the stored classes are not changed.
 */
#include "classinfo/QKLClassPickerViewModel.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "foundation/Uuid.h"
#include "storage/QKLStorageManager.h"

namespace {

std::shared_ptr<QKLClassInfoExtension> pickerClass(int64_t classId, bool graduated = false) {
  auto info = std::make_shared<QKLClassInfoExtension>();
  info->setClassId(classId);
  info->setClassName("班" + std::to_string(classId));
  info->setIsGraduate(graduated);
  return info;
}

class ClassPickerViewModelTest : public ::testing::Test {
 protected:
  ClassPickerViewModelTest() {
    folder_ = std::filesystem::temp_directory_path() / ("qkl-picker-" + qkl::lowercaseUuidString());
    QKLStorageManager::Environment environment;
    environment.libraryFolder = folder_ / "Library";
    environment.databaseVersion = [] { return int64_t{1}; };
    environment.shortVersion = [] { return std::string("1.0"); };
    storage_ = std::make_unique<QKLStorageManager>(environment);
    profile_ = std::make_unique<QKLUserProfileManager>(*storage_);
    // No request function is needed, because `picker` puts a list in the profile before each load.
    manager_ = std::make_unique<QKLClassInfoManager>(*profile_, nullptr);
  }
  ~ClassPickerViewModelTest() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  // A picker over `stored`, loaded, with the all-checked states it sent.
  std::unique_ptr<QKLClassPickerViewModel> picker(QKLClassInfoManager::ClassList stored) {
    profile_->setClassList(std::make_shared<QKLClassInfoManager::ClassList>(std::move(stored)));
    auto model = std::make_unique<QKLClassPickerViewModel>(manager_.get());
    sent_.clear();
    // The channel can also carry an empty value; that is skipped, so `sent_` holds only real
    // states.
    listening_ = model->classSelectedChangeChannel().followingTerminal().signal().subscribeNext(
        [this](const std::optional<bool>& all) { if (all) sent_.push_back(*all); });
    bool completed = false;
    // The flag is a local captured by reference and is checked right after subscribing, so the
    // load has to complete within this call.
    model->fetchClassList().subscribe([](const bool&) {}, [](const qkl::Error&) {}, [&] { completed = true; });
    EXPECT_TRUE(completed);
    return model;
  }
  std::vector<int64_t> selectedIds(const QKLClassPickerViewModel& model) {
    std::vector<int64_t> ids;
    for (const auto& c : model.getSelectedClasses()) ids.push_back(c->classId());
    return ids;
  }

  std::filesystem::path folder_;
  std::unique_ptr<QKLStorageManager> storage_;
  std::unique_ptr<QKLUserProfileManager> profile_;
  std::unique_ptr<QKLClassInfoManager> manager_;
  std::vector<bool> sent_;
  qkl::Disposable listening_;
};

TEST_F(ClassPickerViewModelTest, GraduatedClassesAreLeftOutAndCopiesCarryTheMarks) {
  // The vector is copied into the picker but the class objects are shared, so a mark set on a
  // stored object would be visible through `stored` below.
  auto stored = QKLClassInfoManager::ClassList{pickerClass(1, true), pickerClass(2), pickerClass(3)};
  auto model = picker(stored);
  ASSERT_EQ(model->classCount(), 2u);
  model->selectClasses(QKLClassPickerViewModel::ClassInfos{pickerClass(1)});
  EXPECT_TRUE(selectedIds(*model).empty()) << "a graduated class is not preselected";
  // Rows count only the classes left after filtering: row 0 is class 2, although it is at index 1
  // in the stored list.
  model->updateCheckedStatusIndexPath(0);
  EXPECT_EQ(selectedIds(*model), (std::vector<int64_t>{2}));
  EXPECT_EQ(stored[1]->isChecked(), 0) << "the stored class stays unmarked";
  EXPECT_EQ(model->classNameWithIndexPath(5), std::nullopt);
  EXPECT_FALSE(model->selectWithIndexPath(-1));
}

TEST_F(ClassPickerViewModelTest, TheAllAreaFollowsAndSetsEveryMark) {
  auto model = picker({pickerClass(2), pickerClass(3), pickerClass(3)});
  // These are new objects, not the stored ones, so a preselection has to match by class id. That
  // is also why the single 3 marks both classes with that id.
  model->selectClasses(QKLClassPickerViewModel::ClassInfos{pickerClass(2), pickerClass(3)});
  EXPECT_EQ(sent_.back(), true);
  EXPECT_EQ(selectedIds(*model), (std::vector<int64_t>{2, 3, 3})) << "two classes of one id are both checked";
  model->updateCheckedStatusIndexPath(0);
  EXPECT_EQ(sent_.back(), false);
  // One class of the three is unmarked at this point, so the tap marks all of them. The next tap
  // finds all marked and clears them.
  model->tapAll();
  EXPECT_EQ(selectedIds(*model).size(), 3u);
  EXPECT_EQ(sent_.back(), true);
  model->tapAll();
  EXPECT_TRUE(selectedIds(*model).empty());
  EXPECT_EQ(sent_.back(), false);

  auto none = picker({});
  none->selectClasses(QKLClassPickerViewModel::ClassInfos{pickerClass(9)});
  EXPECT_EQ(sent_.back(), true) << "an empty list counts as all checked";
  none->tapAll();
  EXPECT_TRUE(none->getSelectedClasses().empty());
  // The count is compared, not the last value, because sending `true` a second time would leave
  // `back()` looking the same.
  const size_t before = sent_.size();
  none->selectClasses(std::nullopt);
  EXPECT_EQ(sent_.size(), before) << "no preselection sends nothing";
}

}  // namespace
