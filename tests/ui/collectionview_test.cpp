// CollectionView: the flow of items and the reuse of cells in a long grid.

#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"

namespace qkl {
namespace {

// The label is a Qt child of the content view, so it is deleted together with the cell.
class Photo : public CollectionViewCell {
 public:
  explicit Photo(std::string id) : CollectionViewCell(std::move(id)), label(new Label(contentView())) {}
  // A recycled cell still carries its former row's number; blanking it here keeps that text from
  // showing under another item.
  void prepareForReuse() override {
    CollectionViewCell::prepareForReuse();
    label->setText(QString());
  }
  Label* label;
};

class Photos : public CollectionViewDataSource, public CollectionViewDelegate {
 public:
  int numberOfItems(CollectionView&, int) override { return count; }
  CollectionViewCell* cellForItem(CollectionView& view, const IndexPath& path) override {
    // The downcast holds because the factory registered for "Photo" below makes Photo objects;
    // another class under that identifier would make it undefined behaviour.
    auto* cell = static_cast<Photo*>(view.dequeueReusableCell("Photo"));
    cell->label->setText(std::to_string(path.row));
    return cell;
  }
  void didSelectItem(CollectionView&, const IndexPath& path) override { tapped.push_back(path.row); }
  int count = 3000;
  std::vector<int> tapped;
};

TEST(CollectionViewTest, ItemsFlowInRowsAndCellsAreReusedForTheirNewItemsOnly) {
  test::ApplicationScope app;
  Photos photos;
  CollectionView grid({{80, 80}, 5, 5, {10, 10, 10, 10}});
  grid.registerCell("Photo", [] { return new Photo("Photo"); });
  grid.resize(375, 667);
  grid.setDataSource(&photos);
  grid.setDelegate(&photos);
  grid.show();
  test::settle();

  // (375 - 20 + 5) / 85 = 4 columns; the spare width goes between them.
  EXPECT_EQ(grid.rectForItem({0, 3}).right(), 365);
  // Item 4 opens the second row: the top inset of 10, then one cell of 80 and its gap of 5.
  EXPECT_EQ(grid.rectForItem({0, 4}).top(), 10 + 85);
  // 3000 items in 4 columns make 750 rows with 749 gaps between them, plus the top and bottom
  // insets: 63765.
  EXPECT_EQ(grid.contentSize().height(), 10 + 750 * 80 + 749 * 5 + 10);
  // Integer division gives 7 full rows in 667; three more allow for partly visible rows, so at
  // most 40 cells.
  const int bound = 4 * (667 / 85 + 3);
  EXPECT_LE(grid.liveCellCount(), bound);

  grid.scrollToItem({0, 2999});
  EXPECT_LE(grid.liveCellCount(), bound + 8);
  auto* last = static_cast<Photo*>(grid.cellForItem({0, 2999}));
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->label->text(), "2999");
  QTest::mouseClick(last, Qt::LeftButton);
  EXPECT_EQ(photos.tapped, (std::vector<int>{2999}));
  grid.setDataSource(nullptr);
}

}  // namespace
}  // namespace qkl
