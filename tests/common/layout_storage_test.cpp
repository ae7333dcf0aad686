/*
 * Checks the table description that a view model publishes: a storage holds sections, a section
 * holds rows, and view models hand out the storage and their active state as signals. The storage
 * doubles as a builder with a current section and a current row. The new... calls move these
 * cursors and the add... calls leave them alone, so the order of calls decides where a row lands.
 * Copies are shallow: they get their own lists but share the sections or rows in them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/CellLayoutStorage.h"
#include "common/LayoutContainer.h"
#include "common/LayoutViewModel.h"

namespace qkl {
namespace {

// Flattens the storage to "section:identifier" in display order. An empty section adds nothing to
// the result, so tests must check the number of sections separately.
std::vector<std::string> identifiers(const CellLayoutStorage& storage) {
  std::vector<std::string> out;
  for (int s = 0; s < storage.numberOfSections(); ++s) {
    for (int r = 0; r < storage.numberOfRowsInSection(s); ++r) {
      out.push_back(std::to_string(s) + ":" + storage.layoutManagerForIndexPath({s, r})->identifier());
    }
  }
  return out;
}

TEST(CellLayoutStorageTest, BuilderKeepsCreationOrderAndAnAddedSectionDoesNotMoveTheCursor) {
  CellLayoutStorage storage;
  storage.newSectionWithTitle("账号", 10, 5);
  storage.newLayoutManagerWithIdentifier("A");
  storage.newLayoutManagerWithIdentifier("B");
  auto added = std::make_shared<CellLayoutSection>();
  storage.addLayoutSection(added);
  // Still goes to the section the builder made last, not to the appended one.
  storage.newLayoutManagerWithIdentifier("C");
  // D joins the current section, yet the current row stays C, because only a row made by the
  // storage itself becomes current.
  storage.addLayoutManager(std::make_shared<CellLayoutManager>("D"));

  EXPECT_EQ(identifiers(storage), (std::vector<std::string>{"0:A", "0:B", "0:C", "0:D"}));
  EXPECT_EQ(storage.numberOfSections(), 2);
  EXPECT_EQ(storage.numberOfRowsInSection(1), 0);
  EXPECT_EQ(storage.layoutSection(), storage.layoutSectionForSection(0));
  EXPECT_EQ(storage.layoutManager()->identifier(), "C");
  EXPECT_EQ(storage.layoutSectionForSection(0)->title(), "账号");
  EXPECT_EQ(storage.layoutSectionForSection(0)->headerHeight(), 10);
  EXPECT_EQ(storage.layoutSectionForSection(0)->footerHeight(), 5);
}

TEST(CellLayoutStorageTest, RowsWithoutACurrentSectionGoNowhereButBecomeCurrent) {
  CellLayoutStorage storage;
  // With no section to hold it the row is in no list, but the storage still keeps it as the
  // current row, so it can be configured without a null check.
  storage.newLayoutManagerWithIdentifier("Lost");
  storage.addLayoutManager(std::make_shared<CellLayoutManager>("AlsoLost"));
  EXPECT_EQ(storage.numberOfSections(), 0);
  ASSERT_NE(storage.layoutManager(), nullptr);
  EXPECT_EQ(storage.layoutManager()->identifier(), "Lost");
}

TEST(CellLayoutStorageTest, CopiesHaveTheirOwnListsOfTheSameObjects) {
  CellLayoutStorage storage;
  storage.setTableHeader(CellLayoutTableHeader{44, {}});
  storage.setTableFooter(CellLayoutTableFooter{12, {}});
  storage.newSectionWithTitle("标题", 8, 2);
  storage.newLayoutManagerWithIdentifier("A");
  int taps = 0;
  // The handler counts through a reference to taps, so a tap on a copied row shows whether the
  // copy kept the same handler.
  storage.layoutManager()->setDidSelect([&taps](ViewController*, const CellIndexPath&) { ++taps; });

  auto copy = storage.copy();
  ASSERT_EQ(copy->numberOfSections(), 1);
  EXPECT_EQ(copy->layoutSectionForSection(0), storage.layoutSectionForSection(0));
  EXPECT_EQ(copy->tableHeader()->height, 44);
  EXPECT_EQ(copy->tableFooter()->height, 12);
  // The cursors are not copied: a builder call on the copy has no current section until a new one
  // is made.
  EXPECT_EQ(copy->layoutSection(), nullptr);
  EXPECT_EQ(copy->layoutManager(), nullptr);
  copy->addLayoutSection(std::make_shared<CellLayoutSection>());
  EXPECT_EQ(storage.numberOfSections(), 1);

  // A section copy works one level lower: title, heights and row objects are carried over, while
  // the list is its own, so adding B leaves the original at one row.
  auto section = storage.layoutSectionForSection(0)->copy();
  EXPECT_EQ(section->title(), "标题");
  EXPECT_EQ(section->headerHeight(), 8);
  EXPECT_EQ(section->footerHeight(), 2);
  EXPECT_EQ(section->layoutManagerForRow(0), storage.layoutManagerForIndexPath({0, 0}));
  section->addLayoutManager(std::make_shared<CellLayoutManager>("B"));
  EXPECT_EQ(storage.numberOfRowsInSection(0), 1);

  auto row = storage.layoutManager()->copy();
  EXPECT_NE(row, storage.layoutManager());
  EXPECT_EQ(row->identifier(), "A");
  // A null controller is fine here because the handler ignores its arguments.
  row->didSelect()(nullptr, {0, 0});
  EXPECT_EQ(taps, 1);
}

TEST(LayoutViewModelTest, StorageValuesStartWithTheCurrentOneAndActiveSignalsFollowTheFlag) {
  LayoutViewModel viewModel;
  std::vector<std::shared_ptr<CellLayoutStorage>> seen;
  Disposable subscription = viewModel.storageValues().subscribeNext([&seen](const auto& s) { seen.push_back(s); });
  auto storage = std::make_shared<CellLayoutStorage>();
  viewModel.setStorage(storage);
  // The leading null is the value at the time of subscribing, sent at once; the second entry comes
  // from setStorage.
  EXPECT_EQ(seen, (std::vector<std::shared_ptr<CellLayoutStorage>>{nullptr, storage}));

  int became = 0;
  int left = 0;
  Disposable a = viewModel.didBecomeActiveSignal().subscribeNext([&became](const bool&) { ++became; });
  Disposable b = viewModel.didBecomeInactiveSignal().subscribeNext([&left](const bool&) { ++left; });
  viewModel.setActive(true);
  viewModel.setActive(true);
  viewModel.setActive(false);
  viewModel.setActive(true);
  // The calls true, true, false, true hold two changes to active and one to inactive. The repeated
  // true sends nothing, and neither does subscribing while inactive.
  EXPECT_EQ(became, 2);
  EXPECT_EQ(left, 1);
  // The callbacks hold references to locals of this test, so the subscriptions end while those
  // still exist.
  subscription.dispose();
  a.dispose();
  b.dispose();
}

TEST(LayoutContainerTest, DescriptionShowsIdentifierHeightAndContent) {
  LayoutContainer text{"QKLFeedTextCell", 44.5, std::string("你好"), 200};
  // The height prints with six decimals, and the last field, 200, does not appear. Absent content
  // prints as (null).
  EXPECT_EQ(text.description(), "<QKLFeedTextCell, 44.500000, 你好>");
  LayoutContainer empty{"Gap", 0, {}, 0};
  EXPECT_EQ(empty.description(), "<Gap, 0.000000, (null)>");
}

}  // namespace
}  // namespace qkl
