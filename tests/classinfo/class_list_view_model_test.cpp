/*
 * Checks how a list of class names becomes a table layout: the names are set, the layout is built,
 * and the storage is then read back section by section and row by row. No table is shown; the
 * tests call each row's cell function themselves, and a recording filler shows what would be
 * written.
 */
#include "classinfo/QKLClassListViewModel.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using Filled = std::vector<std::pair<std::string, std::string>>;

TEST(ClassListViewModelTest, OneSectionWithAPlainRowPerNameInListOrder) {
  // The last list repeats a name, so rows that were merged by name would show up as a wrong row
  // count.
  const std::vector<std::vector<std::string>> cases = {{}, {"三年级一班"}, {"三年级一班", "Class 2", "三年级一班"}};
  for (const auto& names : cases) {
    SCOPED_TRACE(names.size());
    Filled filled;
    QKLClassListViewModel model([&](qkl::TableViewCell*, const std::string& title, const std::string& detail) {
      filled.emplace_back(title, detail);
    });
    model.setClassList(names);
    model.buildLayoutStorage();

    auto storage = model.storage();
    ASSERT_TRUE(storage);
    ASSERT_TRUE(storage->tableHeader());
    EXPECT_EQ(storage->tableHeader()->height, 0);
    EXPECT_FALSE(storage->tableFooter());
    ASSERT_EQ(storage->numberOfSections(), 1) << "no names still make the one section";
    const auto& section = storage->layoutSectionForSection(0);
    EXPECT_EQ(section->headerHeight(), 15);
    EXPECT_EQ(section->footerHeight(), 0.1);
    ASSERT_EQ(section->numberRows(), static_cast<int>(names.size()));
    for (int row = 0; row < section->numberRows(); ++row) {
      const auto& manager = section->layoutManagerForRow(row);
      EXPECT_EQ(manager->identifier(), "QKLBaseValue1Cell");
      EXPECT_FALSE(manager->didSelect()) << "a class row takes no tap";
      // A null cell will do because the filler above records the texts and never touches the cell.
      manager->configCell()(nullptr, nullptr);
    }
    Filled expected;
    for (const auto& name : names) expected.emplace_back(name, "");
    EXPECT_EQ(filled, expected) << "each row shows its name and clears the detail";
  }
}

// Nothing is expected explicitly: the test passes if the row's cell function can be called with no
// filler set and a null cell.
TEST(ClassListViewModelTest, RowsWithoutAFillerLeaveTheirCellsAlone) {
  QKLClassListViewModel model;
  model.setClassList({"一班"});
  model.buildLayoutStorage();
  model.storage()->layoutManagerForIndexPath({0, 0})->configCell()(nullptr, nullptr);
}

}  // namespace
