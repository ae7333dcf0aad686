// TableView: virtualisation, cell reuse, updates, selection, sections and table header.

#include <gtest/gtest.h>

#include <cmath>

#include <QApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <functional>
#include <cmath>
#include <map>
#include <optional>
#include <set>

#include <QBackingStore>

#include "UiTestSupport.h"
#include "foundation/Subject.h"
#include "ui/Label.h"
#include "ui/TableLayout.h"
#include "ui/TableView.h"

namespace qkl {
namespace {

// Rows "row <n>" in sections of given sizes; each cell follows its row's subject and counts how
// many followers are live.
class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  explicit Rows(std::vector<int> sizes) : sizes_(std::move(sizes)) {}

  int numberOfSections(TableView&) override { return static_cast<int>(sizes_.size()); }
  int numberOfRows(TableView&, int section) override { return sizes_[static_cast<size_t>(section)]; }
  TableViewCell* cellForRow(TableView& table, const IndexPath& path) override {
    const std::string identifier = others.count(path) ? "Other" : "Row";
    auto* cell = table.dequeueReusableCell(identifier);
    if (!cell) {
      cell = new TableViewCell(TableViewCellStyle::kDefault, identifier);
      ++made;
    }
    cell->textLabel()->setText(label(path));
    auto* liveCount = &live;
    ++live;
    cell->disposeOnReuse(Disposable([liveCount] { --*liveCount; }));
    return cell;
  }
  std::string titleForHeader(TableView&, int section) override {
    return titled ? "第" + std::to_string(section) + "组" : std::string();
  }
  double heightForRow(TableView& table, const IndexPath& path) override {
    ++heightsAsked;
    widthsSeen.insert(table.width());
    if (tenthOfWidth) return table.width() / 10.0;
    auto found = heights.find(path);
    return found == heights.end() ? -1 : found->second;
  }
  void didSelectRow(TableView&, const IndexPath& path) override { selected.push_back(path); }

  std::string label(const IndexPath& path) const {
    return "row " + std::to_string(path.section) + "." + std::to_string(path.row) + suffix;
  }

  std::vector<int> sizes_;
  std::map<IndexPath, double> heights;
  // Rows whose cells are of another kind.
  std::set<IndexPath> others;
  std::vector<IndexPath> selected;
  std::string suffix;
  bool titled = false;
  // Every row a tenth of the table's width.
  bool tenthOfWidth = false;
  std::set<int> widthsSeen;
  int made = 0;
  int live = 0;
  int heightsAsked = 0;
};

class TableViewTest : public ::testing::Test {
 protected:
  void show(Rows& rows, TableViewStyle style = TableViewStyle::kPlain) {
    table_ = std::make_unique<TableView>(style);
    table_->resize(375, 667);
    table_->setDataSource(&rows);
    table_->setDelegate(&rows);
    table_->show();
    test::settle();
  }
  // Every cell on screen shows its own row.
  void expectCellsShowTheirRows(const Rows& rows) {
    for (const auto& path : table_->indexPathsForVisibleRows()) {
      TableViewCell* cell = table_->cellForRow(path);
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->textLabel()->text().toStdString(), rows.label(path));
    }
  }

  // The rows outlive the table: cells hold followers that write to them.
  Rows& make(std::vector<int> sizes) {
    rows_ = std::make_unique<Rows>(std::move(sizes));
    return *rows_;
  }

  test::ApplicationScope app_;
  std::unique_ptr<Rows> rows_;
  std::unique_ptr<TableView> table_;
};

TEST_F(TableViewTest, TenThousandRowsHoldOnlyAScreenfulOfCellsWhileScrolling) {
  Rows& rows = make({10000});
  show(rows);
  const int screenful = 667 / 44 + 1;
  const int bound = screenful + 2 * static_cast<int>(TableView::kPreloadMargin / 44) + 2;
  EXPECT_LE(table_->liveCellCount(), bound);
  EXPECT_EQ(table_->contentSize().height(), 10000 * 44);

  for (int step = 0; step < 40; ++step) {
    table_->setContentOffset(QPointF(0, table_->contentOffset().y() + 667));
    EXPECT_LE(table_->liveCellCount(), bound);
  }
  table_->scrollToRow({0, 9999}, TableViewScrollPosition::kBottom);
  EXPECT_LE(table_->liveCellCount(), bound);
  EXPECT_LE(rows.made, bound) << "cells are reused, not made anew";
  EXPECT_EQ(table_->indexPathsForVisibleRows().back(), (IndexPath{0, 9999}));
  expectCellsShowTheirRows(rows);
}

// Cells left over when the screen needs fewer (here: a shorter table) go once it settles; those
// on screen stay and are still reused.
TEST_F(TableViewTest, LeftOverQueuedCellsGoOnceTheScreenSettles) {
  Rows& rows = make({200});
  show(rows);
  const int shown = table_->liveCellCount();
  table_->resize(375, 100);
  const int onScreen = static_cast<int>(table_->indexPathsForVisibleRows().size());
  ASSERT_LT(onScreen + 4, shown) << "the shorter table queued most cells";
  test::settle();
  const int margin = 2 * static_cast<int>(TableView::kPreloadMargin / 44) + 2;
  EXPECT_LE(table_->liveCellCount(), onScreen + margin) << "no queued cell kept";
  expectCellsShowTheirRows(rows);
  table_->setContentOffset(QPointF(0, 44 * 10));
  test::settle();
  const int made = rows.made;
  table_->setContentOffset(QPointF(0, 44 * 12));
  EXPECT_EQ(rows.made, made) << "the rows entering take the cells of those that left";
  expectCellsShowTheirRows(rows);
  EXPECT_EQ(rows.live, table_->liveCellCount()) << "deleted cells ended their rows' followers";
}

// Counts the hide events of the widgets it watches.
struct HideCounter : QObject {
  int hides = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Hide) ++hides;
    return false;
  }
};

// Scroll steps one after another: a cell leaving is taken by a row entering without being hidden
// and shown again, and the cells left over stay queued until the scroll has stood still.
TEST_F(TableViewTest, ScrollStepsMoveTheirCellsAndLeftOversGoOnceTheScrollStandsStill) {
  Rows& rows = make({200});
  for (int row = 0; row < 5; ++row) rows.heights[{0, row}] = 300;
  show(rows);
  table_->setContentOffset(QPointF(0, 300 * 5 + 44 * 20));
  test::settle();
  HideCounter counter;
  for (TableViewCell* cell : table_->findChildren<TableViewCell*>()) cell->installEventFilter(&counter);
  const int made = rows.made;
  table_->setContentOffset(QPointF(0, table_->contentOffset().y() + 44 * 3));
  EXPECT_EQ(counter.hides, 0) << "the three cells leaving were taken by the three rows entering";
  EXPECT_EQ(rows.made, made);
  expectCellsShowTheirRows(rows);

  // Back to the tall rows: a few cells show them, the others are left over.
  table_->setContentOffset(QPointF(0, 0));
  test::settle();
  const int onScreen = static_cast<int>(table_->indexPathsForVisibleRows().size());
  const int margin = 2 * static_cast<int>(TableView::kPreloadMargin / 44) + 2;
  EXPECT_EQ(counter.hides, table_->liveCellCount() - onScreen) << "each cell left over is hidden once";
  ASSERT_GT(table_->liveCellCount(), onScreen + margin) << "queued while the scroll may go on";
  QTest::qWait(TableView::kScrollSettleMs + 150);
  test::settle();
  EXPECT_LE(table_->liveCellCount(), onScreen + margin) << "gone once it stood still";
  expectCellsShowTheirRows(rows);
  EXPECT_EQ(rows.live, table_->liveCellCount());
}

// Freed memory is walked and given back once rows that moved stand still; an offset set again
// where it was (an inset changed below the rows, as a screen does when it first shows) moves
// nothing and walks nothing.
TEST_F(TableViewTest, OnlyRowsThatMovedGiveFreedMemoryBackOnceTheyStandStill) {
  Rows& rows = make({200});
  show(rows);
  QTest::qWait(TableView::kScrollSettleMs + 150);
  test::settle();
  const int64_t walks = TableView::freedMemoryWalks();
  EdgeInsets inset = table_->contentInset();
  inset.bottom += 84;
  table_->setContentInset(inset);
  table_->setContentOffset(table_->contentOffset());
  QTest::qWait(TableView::kScrollSettleMs + 150);
  test::settle();
  EXPECT_EQ(TableView::freedMemoryWalks(), walks) << "nothing moved";
  table_->setContentOffset(QPointF(0, 44 * 50));
  QTest::qWait(TableView::kScrollSettleMs + 150);
  test::settle();
  EXPECT_EQ(TableView::freedMemoryWalks(), walks + 1) << "the rows moved, then stood still";
}

TEST_F(TableViewTest, AReusedCellShowsOnlyItsNewRowAndDropsTheOldRowsFollower) {
  Rows& rows = make({200});
  show(rows);
  TableViewCell* first = table_->cellForRow({0, 0});
  ASSERT_NE(first, nullptr);
  table_->setContentOffset(QPointF(0, 44 * 100));
  // The first cell now shows a row far below, or waits in the queue; never row 0.
  if (auto path = table_->indexPathForCell(first)) {
    EXPECT_EQ(first->textLabel()->text().toStdString(), rows.label(*path));
  }
  expectCellsShowTheirRows(rows);
  int cellsWithRows = 0;
  for (int r = 0; r < 200; ++r) cellsWithRows += table_->cellForRow({0, r}) != nullptr;
  EXPECT_EQ(rows.live, cellsWithRows) << "one follower per cell: reuse disposed the old row's";
}

TEST_F(TableViewTest, RowHeightsComeFromTheDelegateAndLocateRows) {
  Rows& rows = make({3, 2});
  rows.heights[{0, 1}] = 100;
  rows.heights[{1, 0}] = 0;
  rows.titled = true;
  show(rows);
  EXPECT_EQ(table_->rectForRow({0, 1}), QRectF(0, 28 + 44, 375, 100));
  EXPECT_EQ(table_->rectForHeader(1).top(), 28 + 44 + 100 + 44);
  EXPECT_EQ(table_->rectForRow({1, 1}).top(), 28 * 2 + 44 + 100 + 44 + 0);
  EXPECT_EQ(table_->indexPathForRow(QPointF(10, 28 + 44 + 50)), (IndexPath{0, 1}));
  EXPECT_EQ(table_->indexPathForRow(QPointF(10, 5)), std::nullopt) << "a header is no row";
}

// A screen is made and filled before it is placed and shown: its table measures the rows once,
// at the width it shows at, and a table reloaded and resized while hidden does so when it shows
// again.
TEST_F(TableViewTest, AHiddenTableMeasuresItsRowsOnceWhenItShowsAtItsWidth) {
  Rows& rows = make({50, 50});
  rows.tenthOfWidth = true;
  QWidget screen;
  auto* table = new TableView(TableViewStyle::kPlain, &screen);
  table->setDataSource(&rows);
  table->setDelegate(&rows);
  table->reloadData();
  table->resize(200, 480);  // where a screen not laid out yet puts it
  table->resize(320, 480);
  EXPECT_EQ(rows.heightsAsked, 0) << "nothing measured before it shows";
  screen.resize(320, 480);
  screen.show();
  test::settle();
  EXPECT_EQ(rows.heightsAsked, 100);
  EXPECT_EQ(rows.widthsSeen, std::set<int>{320});
  EXPECT_EQ(table->rectForRow({1, 0}).top(), 50 * 32);
  ASSERT_NE(table->cellForRow({0, 0}), nullptr);

  screen.hide();
  rows.suffix = " again";
  rows.widthsSeen.clear();
  table->reloadData();
  table->resize(300, 480);
  EXPECT_EQ(rows.heightsAsked, 100) << "a hidden table waits until it shows";
  screen.show();
  test::settle();
  EXPECT_EQ(rows.heightsAsked, 200);
  EXPECT_EQ(rows.widthsSeen, std::set<int>{300});
  EXPECT_EQ(table->rectForRow({1, 0}).top(), 50 * 30);
  const auto visible = table->indexPathsForVisibleRows();
  ASSERT_FALSE(visible.empty());
  for (const auto& path : visible) {
    ASSERT_NE(table->cellForRow(path), nullptr);
    EXPECT_EQ(table->cellForRow(path)->textLabel()->text().toStdString(), rows.label(path));
  }
}

TEST_F(TableViewTest, PlainSectionHeadersStayOnTopUntilTheirSectionEnds) {
  Rows& rows = make({30, 30});
  rows.titled = true;
  show(rows);
  table_->setContentOffset(QPointF(0, 300));
  auto headers = table_->viewport()->findChildren<TableViewHeaderFooterView*>();
  const TableViewHeaderFooterView* top = nullptr;
  for (auto* header : headers) {
    if (header->isVisible() && header->textLabel()->text() == "第0组") top = header;
  }
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(top->y(), 0) << "stuck at the top";
  // Near the end of section 0 its header is pushed up by the next one.
  const double sectionEnd = 28 + 30 * 44;
  table_->setContentOffset(QPointF(0, sectionEnd - 10));
  EXPECT_EQ(top->y(), -18);
}

TEST_F(TableViewTest, InsertAndDeleteKeepVisibleCellsOnTheirRowsAndAskOnlyForNewOnes) {
  Rows& rows = make({20});
  show(rows);
  TableViewCell* cellOfRow3 = table_->cellForRow({0, 3});
  const int madeBefore = rows.made;
  rows.sizes_[0] = 21;
  rows.suffix = "";  // labels depend on index: the data moved with the rows
  table_->insertRows({{0, 0}});
  EXPECT_EQ(table_->cellForRow({0, 4}), cellOfRow3) << "row 3 moved to 4 with its cell";
  EXPECT_NE(table_->cellForRow({0, 0}), nullptr);

  rows.sizes_[0] = 19;
  table_->beginUpdates();
  table_->deleteRows({{0, 0}, {0, 1}});
  table_->endUpdates();
  EXPECT_EQ(table_->cellForRow({0, 2}), cellOfRow3);
  EXPECT_LE(rows.made, madeBefore + 2);

  // A change whose counts do not add up is shown by a full reload, not a crash.
  rows.sizes_[0] = 5;
  table_->insertRows({{0, 0}});
  EXPECT_EQ(table_->numberOfRows(0), 5);
  expectCellsShowTheirRows(rows);
}

TEST_F(TableViewTest, ReloadRowsAndSectionsAskForThoseRowsAgain) {
  Rows& rows = make({5, 5});
  show(rows);
  rows.suffix = " new";
  table_->reloadRows({{0, 1}});
  EXPECT_EQ(table_->cellForRow({0, 1})->textLabel()->text().toStdString(), "row 0.1 new");
  EXPECT_EQ(table_->cellForRow({0, 2})->textLabel()->text().toStdString(), "row 0.2");
  table_->reloadSections({1});
  EXPECT_EQ(table_->cellForRow({1, 0})->textLabel()->text().toStdString(), "row 1.0 new");

  rows.sizes_ = {5, 3, 5};
  table_->insertSections({1});
  EXPECT_EQ(table_->numberOfSections(), 3);
  EXPECT_EQ(table_->numberOfRows(2), 5);
}

// A change asks only the sections it names for their heights; every row lands exactly where a
// reload of the whole table puts it.
TEST_F(TableViewTest, AChangeAsksOnlyTheSectionsItNamesAndPlacesRowsAsAReload) {
  Rows& rows = make({3, 40, 5, 7});
  for (int section = 0; section < 4; ++section) {
    for (int row = 0; row < 40; ++row) rows.heights[{section, row}] = 20.1 + row * 3.37 + section * 0.7;
  }
  show(rows);
  // The heights follow their rows as the data source's rows move: `to` gives each row's new
  // place, or none for a row that went.
  auto moveHeights = [&](const std::function<std::optional<IndexPath>(const IndexPath&)>& to) {
    std::map<IndexPath, double> moved;
    for (const auto& [path, height] : rows.heights) {
      if (auto place = to(path)) moved[*place] = height;
    }
    rows.heights = std::move(moved);
  };
  auto rowRects = [&] {
    std::vector<QRectF> rects;
    for (int section = 0; section < table_->numberOfSections(); ++section) {
      for (int row = 0; row < table_->numberOfRows(section); ++row) rects.push_back(table_->rectForRow({section, row}));
    }
    rects.push_back(QRectF(0, table_->contentSize().height(), 0, 0));
    return rects;
  };
  const struct {
    const char* change;
    int asked;  // the heights the change may ask for
    std::function<void()> run;
  } changes[] = {
      {"a taller row", 5,
       [&] {
         rows.heights[{2, 1}] = 70.3;
         table_->reloadRows({{2, 1}});
       }},
      {"a section inserted", 4,
       [&] {
         moveHeights([](const IndexPath& path) { return IndexPath{path.section + (path.section >= 1), path.row}; });
         for (int row = 0; row < 4; ++row) rows.heights[{1, row}] = 33.3 + row;
         rows.sizes_.insert(rows.sizes_.begin() + 1, 4);
         table_->insertSections({1});
       }},
      {"a section deleted", 0,
       [&] {
         moveHeights([](const IndexPath& path) -> std::optional<IndexPath> {
           if (path.section == 0) return std::nullopt;
           return IndexPath{path.section - 1, path.row};
         });
         rows.sizes_.erase(rows.sizes_.begin());
         table_->deleteSections({0});
       }},
      {"a row inserted and one deleted", 40 + 7,
       [&] {
         moveHeights([](const IndexPath& path) -> std::optional<IndexPath> {
           if (path.section == 1) return IndexPath{1, path.row + 1};
           if (path == IndexPath{3, 6}) return std::nullopt;
           return path;
         });
         rows.heights[{1, 0}] = 51.9;
         rows.sizes_[1] += 1;
         rows.sizes_[3] -= 1;
         table_->beginUpdates();
         table_->insertRows({{1, 0}});
         table_->deleteRows({{3, 6}});
         table_->endUpdates();
       }},
      {"a row filled again in place, shorter", 41,
       [&] {
         rows.heights[{1, 5}] = 12.5;
         table_->reconfigureRows({{1, 5}});
       }},
      {"a row filled again in place at its height", 5,
       [&] { table_->reconfigureRows({{2, 1}}); }},
      {"two sections deleted and two inserted between the others", 2 + 3,
       [&] {
         ASSERT_EQ(rows.sizes_.size(), 4u);
         moveHeights([](const IndexPath& path) -> std::optional<IndexPath> {
           if (path.section == 1) return IndexPath{0, path.row};
           if (path.section == 3) return IndexPath{2, path.row};
           return std::nullopt;
         });
         for (int row = 0; row < 2; ++row) rows.heights[{1, row}] = 61.7 + row;
         for (int row = 0; row < 3; ++row) rows.heights[{3, row}] = 17.9 + row;
         rows.sizes_ = {rows.sizes_[1], 2, rows.sizes_[3], 3};
         table_->beginUpdates();
         table_->deleteSections({0, 2});
         table_->insertSections({1, 3});
         table_->endUpdates();
       }},
  };
  for (const auto& change : changes) {
    const int asked = rows.heightsAsked;
    change.run();
    EXPECT_LE(rows.heightsAsked - asked, change.asked) << change.change;
    const auto placed = rowRects();
    table_->reloadData();
    EXPECT_EQ(placed, rowRects()) << change.change << ": as a reload places them";
  }
  expectCellsShowTheirRows(rows);
}

// The window's picture as the event loop painted it (its backing store on the offscreen
// platform) against a full fresh paint of it: the pixels that differ.
int64_t stalePixels(QWidget& window) {
  QBackingStore* store = window.backingStore();
  QPaintDevice* device = store ? store->paintDevice() : nullptr;
  if (!device || device->devType() != QInternal::Image) return -1;
  const QImage shown = static_cast<QImage*>(device)->copy();
  QImage fresh(window.size(), QImage::Format_ARGB32_Premultiplied);
  fresh.fill(Qt::white);
  window.render(&fresh);
  if (shown.size() != fresh.size()) return -1;
  int64_t differing = 0;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) differing += (shown.pixel(x, y) | 0xff000000u) != (fresh.pixel(x, y) | 0xff000000u);
  }
  return differing;
}

// Counts the cells that paint while it lives.
class CellPaints : public QObject {
 public:
  CellPaints() { QCoreApplication::instance()->installEventFilter(this); }
  ~CellPaints() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && dynamic_cast<TableViewCell*>(watched)) cells.insert(watched);
    return false;
  }
  std::set<QObject*> cells;
};

// Rows that come, go or change height move the rows below them by copying their pixels: only
// the changed rows and the strip the copy uncovers are painted, and the window then shows
// exactly what a full paint shows.
TEST_F(TableViewTest, RowsBelowAChangeAreCopiedDownOrUpAndOnlyTheChangeIsPainted) {
  struct Case {
    const char* name;
    double offset;
    std::function<void(Rows&, TableView&)> change;
    size_t maxPainted;
  };
  const std::vector<Case> cases = {
      {"a row inserted at the top", 0, [](Rows& rows, TableView& table) {
         ++rows.sizes_[0];
         table.insertRows({{0, 0}});
       }, 1},
      {"a row deleted in the middle (the bottom strip is painted)", 0, [](Rows& rows, TableView& table) {
         --rows.sizes_[0];
         table.deleteRows({{0, 4}});
       }, 3},
      {"a row grown in place", 0, [](Rows& rows, TableView& table) {
         rows.heights[{0, 3}] = 90;
         table.reloadRows({{0, 3}});
       }, 1},
      {"a section inserted above, scrolled to a row's middle", 130, [](Rows& rows, TableView& table) {
         rows.sizes_.insert(rows.sizes_.begin(), 2);
         table.insertSections({0});
       }, 4},
      // The rows between move by two rows and are painted; those below the deleted one are copied.
      {"two rows inserted in the middle and one deleted below them", 0, [](Rows& rows, TableView& table) {
         ++rows.sizes_[0];
         table.beginUpdates();
         table.insertRows({{0, 3}, {0, 4}});
         table.deleteRows({{0, 8}});
         table.endUpdates();
       }, 7},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.name);
    table_.reset();
    Rows& rows = make({40});
    for (int row = 0; row < 40; ++row) rows.heights[{0, row}] = 44;
    show(rows);
    table_->setContentOffset(QPointF(0, each.offset));
    test::settle();
    ASSERT_EQ(stalePixels(*table_), 0);
    rows.suffix = " *";  // new cells show they are new
    CellPaints paints;
    each.change(rows, *table_);
    QCoreApplication::processEvents();
    EXPECT_LE(paints.cells.size(), each.maxPainted);
    EXPECT_EQ(stalePixels(*table_), 0);
  }
}

// A row filled again in place keeps its cell, which is not prepared for reuse: it repaints only
// what the filling changed, nothing when nothing did. A cell of another kind replaces it.
TEST_F(TableViewTest, ARowFilledAgainInPlaceKeepsItsCellAndRepaintsOnlyWhatChanged) {
  Rows& rows = make({40});
  for (int row = 0; row < 40; ++row) rows.heights[{0, row}] = 44;
  show(rows);
  ASSERT_EQ(stalePixels(*table_), 0);
  const struct {
    const char* name;
    IndexPath row;
    std::function<void()> change;
    bool sameCell;
    size_t maxPainted;
  } cases[] = {
      {"the same content", {0, 3}, [] {}, true, 0},
      {"a new text", {0, 3}, [&] { rows.suffix = " *"; }, true, 1},
      {"taller (the rows below are copied down)", {0, 3}, [&] { rows.heights[{0, 3}] = 90; }, true, 1},
      {"a cell of another kind", {0, 5}, [&] { rows.others.insert({0, 5}); }, false, 1},
  };
  for (const auto& each : cases) {
    SCOPED_TRACE(each.name);
    TableViewCell* before = table_->cellForRow(each.row);
    ASSERT_NE(before, nullptr);
    each.change();
    CellPaints paints;
    table_->reconfigureRows({each.row});
    QCoreApplication::processEvents();
    EXPECT_EQ(table_->cellForRow(each.row) == before, each.sameCell);
    EXPECT_LE(paints.cells.size(), each.maxPainted);
    EXPECT_EQ(stalePixels(*table_), 0);
    EXPECT_EQ(table_->cellForRow(each.row)->textLabel()->text().toStdString(), rows.label(each.row));
  }
  EXPECT_EQ(table_->rectForRow({0, 3}).height(), 90);
}

TEST_F(TableViewTest, ATapSelectsTheRowAndTellsTheDelegate) {
  Rows& rows = make({10});
  show(rows);
  TableViewCell* cell = table_->cellForRow({0, 2});
  QTest::mouseClick(cell, Qt::LeftButton);
  EXPECT_EQ(rows.selected, (std::vector<IndexPath>{{0, 2}}));
  EXPECT_TRUE(cell->isSelected());
  EXPECT_EQ(table_->indexPathForSelectedRow(), (IndexPath{0, 2}));
  table_->deselectRow({0, 2}, true);
  EXPECT_FALSE(cell->isSelected());
  EXPECT_EQ(table_->indexPathForSelectedRow(), std::nullopt);

  table_->setAllowsSelection(false);
  QTest::mouseClick(table_->cellForRow({0, 3}), Qt::LeftButton);
  EXPECT_EQ(rows.selected.size(), 1u);
}

// A double click comes as press, release, double click, release: one tap, whether the second
// half lands on the same row or on a row that took its place.
TEST_F(TableViewTest, ADoubleClickTapsTheRowOnce) {
  Rows& rows = make({10});
  show(rows);
  TableViewCell* cell = table_->cellForRow({0, 2});
  const QPoint at = cell->rect().center();
  QTest::mousePress(cell, Qt::LeftButton, {}, at);
  QTest::mouseRelease(cell, Qt::LeftButton, {}, at);
  QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(at), QPointF(cell->mapToGlobal(at)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(cell, &second);
  QTest::mouseRelease(cell, Qt::LeftButton, {}, at);
  EXPECT_EQ(rows.selected, (std::vector<IndexPath>{{0, 2}}));

  // A release without its press (the press went to another view) taps nothing; the next click
  // is a tap again.
  QTest::mouseRelease(table_->cellForRow({0, 5}), Qt::LeftButton);
  EXPECT_EQ(rows.selected.size(), 1u);
  QTest::mouseClick(table_->cellForRow({0, 4}), Qt::LeftButton);
  EXPECT_EQ(rows.selected, (std::vector<IndexPath>{{0, 2}, {0, 4}}));
}

TEST_F(TableViewTest, TableHeaderMovesTheRowsAndFollowsItsHeight) {
  Rows& rows = make({10});
  show(rows);
  auto* header = new QWidget();
  header->resize(100, 120);
  table_->setTableHeaderView(header);
  EXPECT_EQ(header->width(), 375) << "as wide as the table";
  EXPECT_EQ(table_->rectForRow({0, 0}).top(), 120);
  header->resize(375, 60);
  EXPECT_EQ(table_->rectForRow({0, 0}).top(), 60);
  EXPECT_EQ(table_->cellForRow({0, 0})->y(), 60);

  table_->setContentInset({50, 0, 0, 0});
  table_->setContentOffset(QPointF(0, -50));
  EXPECT_EQ(table_->contentOffset().y(), -50) << "the inset adds room above the content";
  EXPECT_EQ(header->y(), 50);
}

// A table header or footer of a new height moves the rows to exactly where a reload would put
// them, without asking the data source for every height again.
TEST_F(TableViewTest, AHeaderOrFooterOfANewHeightMovesTheRowsWithoutAskingAgain) {
  Rows& rows = make({3, 40, 5});
  for (int row = 0; row < 40; ++row) rows.heights[{1, row}] = 20.1 + row * 3.37;
  show(rows);
  auto* header = new QWidget();
  header->resize(375, 120);
  auto* footer = new QWidget();
  footer->resize(375, 30);
  table_->setTableHeaderView(header);
  table_->setTableFooterView(footer);
  auto rowRects = [&] {
    std::vector<QRectF> rects;
    for (int section = 0; section < 3; ++section) {
      for (int row = 0; row < rows.sizes_[static_cast<size_t>(section)]; ++row) rects.push_back(table_->rectForRow({section, row}));
    }
    rects.push_back(QRectF(0, table_->contentSize().height(), 0, 0));
    return rects;
  };
  for (const QSize size : {QSize(375, 61), QSize(375, 247)}) {
    const int asked = rows.heightsAsked;
    header->resize(size);
    table_->setTableHeaderView(header);  // set again
    footer->resize(375, size.height() / 3);
    EXPECT_EQ(rows.heightsAsked, asked);
    const auto moved = rowRects();
    EXPECT_EQ(moved.front().top(), size.height());
    EXPECT_EQ(footer->y(), std::lround(moved.back().top() - footer->height() - table_->contentOffset().y()));
    table_->reloadData();
    EXPECT_EQ(moved, rowRects()) << "as a reload places them";
  }
  expectCellsShowTheirRows(rows);
}

// An empty footer that only ends the rows (a new widget never given a size) adds no room below
// them, for a parentless widget and one already in a parent alike; one given a height keeps it.
TEST_F(TableViewTest, AnEndViewNeverGivenASizeTakesNoRoom) {
  Rows& rows = make({4});
  show(rows);
  const double rowsHeight = table_->contentSize().height();
  QWidget holder;
  for (QWidget* empty : {new QWidget(), new QWidget(&holder)}) {
    table_->setTableFooterView(empty);
    EXPECT_EQ(table_->contentSize().height(), rowsHeight);
    table_->setTableHeaderView(new QWidget());
    EXPECT_EQ(table_->rectForRow({0, 0}).top(), 0);
  }
  auto* sized = new QWidget();
  sized->resize(10, 30);
  table_->setTableFooterView(sized);
  EXPECT_EQ(table_->contentSize().height(), rowsHeight + 30);
}

TEST_F(TableViewTest, AReplacedHeaderOrFooterIsDeletedUnlessItsOwnerTookItBack) {
  Rows& rows = make({3});
  show(rows);
  QPointer<QWidget> first = new QWidget();
  first->resize(375, 40);
  table_->setTableHeaderView(first);
  table_->setTableHeaderView(first);  // set again: kept
  QPointer<QWidget> second = new QWidget();
  second->resize(375, 20);
  table_->setTableHeaderView(second);
  QPointer<QWidget> footer = new QWidget();
  table_->setTableFooterView(footer);
  table_->setTableFooterView(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(first.isNull()) << "the replaced header";
  EXPECT_TRUE(footer.isNull()) << "the removed footer";
  ASSERT_FALSE(second.isNull());
  EXPECT_EQ(table_->rectForRow({0, 0}).top(), 20);

  QWidget keeper;
  second->setParent(&keeper);
  table_->setTableHeaderView(nullptr);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(second.isNull()) << "taken back by its owner";
  EXPECT_EQ(table_->rectForRow({0, 0}).top(), 0);
}

TEST_F(TableViewTest, TheWheelScrollsTheListAndTellsTheDelegate) {
  Rows& rows = make({100});
  show(rows);
  int scrolls = 0;
  QObject::connect(table_.get(), &ScrollView::didScroll, [&] { ++scrolls; });
  QWheelEvent wheel(QPointF(100, 100), table_->viewport()->mapToGlobal(QPointF(100, 100)), QPoint(0, -120),
                    QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(table_->viewport(), &wheel);
  EXPECT_GT(table_->contentOffset().y(), 0);
  EXPECT_GT(scrolls, 0);
  expectCellsShowTheirRows(rows);
}

TEST(TableLayoutTest, RowsInARangeIncludeEveryRowThatIntersectsIt) {
  TableLayout layout;
  layout.begin(10);
  layout.addSection(20, {10, 0, 10}, 5);  // header 10-30, rows 30-40, 40-40, 40-50, footer 50-55
  layout.addSection(0, {}, 0);
  layout.addSection(0, {30}, 0);           // row 55-85
  layout.end(15);
  EXPECT_EQ(layout.contentHeight(), 100);
  struct Case {
    double top, bottom;
    std::optional<std::pair<IndexPath, IndexPath>> rows;
  };
  const Case cases[] = {
      {0, 30, std::nullopt},
      {0, 31, std::make_pair(IndexPath{0, 0}, IndexPath{0, 0})},
      {39, 41, std::make_pair(IndexPath{0, 0}, IndexPath{0, 2})},
      {40, 41, std::make_pair(IndexPath{0, 2}, IndexPath{0, 2})},
      {50, 55, std::nullopt},
      {45, 60, std::make_pair(IndexPath{0, 2}, IndexPath{2, 0})},
      {85, 100, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(layout.rowsIn(c.top, c.bottom), c.rows) << c.top << "-" << c.bottom;
  }
  EXPECT_EQ(layout.next({0, 2}), (IndexPath{2, 0})) << "skips the empty section";
  EXPECT_EQ(layout.next({2, 0}), std::nullopt);
}

// The first and last row of `layout` that intersect [top, bottom), row by row from its own edges.
std::optional<std::pair<IndexPath, IndexPath>> rowsInOneByOne(const TableLayout& layout, double top, double bottom) {
  std::optional<std::pair<IndexPath, IndexPath>> found;
  for (int s = 0; s < layout.numberOfSections(); ++s) {
    for (int r = 0; r < layout.numberOfRows(s); ++r) {
      if (layout.rowTop({s, r + 1}) <= top || layout.rowTop({s, r}) >= bottom) continue;
      if (!found) found = std::make_pair(IndexPath{s, r}, IndexPath{s, r});
      found->second = IndexPath{s, r};
    }
  }
  return found;
}

// A table header or footer of a new height moves sections of rows of one height, which keep no
// list of tops, as it moves listed ones.
TEST(TableLayoutTest, ANewTableHeaderMovesRowsOfOneHeightAsListedOnes) {
  TableLayout uniform;
  TableLayout listed;
  uniform.begin(12.5);
  listed.begin(12.5);
  for (int rows : {7, 0, 40}) {
    uniform.addSection(10, rows, 43.7, 5);
    listed.addSection(10, std::vector<double>(static_cast<size_t>(rows), 43.7), 5);
  }
  uniform.end(5);
  listed.end(5);
  for (auto [header, footer] : {std::pair{40.0, 7.0}, std::pair{0.0, 0.0}}) {
    uniform.setTableHeaderFooterHeights(header, footer);
    listed.setTableHeaderFooterHeights(header, footer);
    EXPECT_NEAR(uniform.contentHeight(), listed.contentHeight(), 1e-9);
    EXPECT_NEAR(uniform.tableFooterTop(), listed.tableFooterTop(), 1e-9);
    for (int s = 0; s < listed.numberOfSections(); ++s) {
      EXPECT_NEAR(uniform.section(s).top, listed.section(s).top, 1e-9) << s;
      EXPECT_NEAR(uniform.section(s).footerTop(), listed.section(s).footerTop(), 1e-9) << s;
      if (listed.numberOfRows(s) > 0) {
        EXPECT_NEAR(uniform.rowTop({s, 3}), listed.rowTop({s, 3}), 1e-9) << s;
      }
    }
    EXPECT_NEAR(listed.section(0).top, header, 1e-9);
  }
}

TEST(TableLayoutTest, RowsOfOneHeightAnswerAsTheSameRowsListedOneByOne) {
  // Heights whose sums round (1/3, 43.7) and an integer one; a section of no rows between.
  struct Section {
    double header;
    int rows;
    double height;
    double footer;
  };
  const Section sections[] = {{28, 7, 1.0 / 3, 0}, {0, 0, 44, 10}, {10, 40, 43.7, 0}, {0, 3, 44, 28}};
  TableLayout uniform;
  TableLayout listed;
  uniform.begin(12.5);
  listed.begin(12.5);
  for (const Section& s : sections) {
    uniform.addSection(s.header, s.rows, s.height, s.footer);
    listed.addSection(s.header, std::vector<double>(static_cast<size_t>(s.rows), s.height), s.footer);
  }
  uniform.end(5);
  listed.end(5);
  EXPECT_NEAR(uniform.contentHeight(), listed.contentHeight(), 1e-9);
  std::vector<double> ys{-5, 0, 12.5, 1e9};
  for (int s = 0; s < listed.numberOfSections(); ++s) {
    ASSERT_EQ(uniform.numberOfRows(s), listed.numberOfRows(s));
    EXPECT_NEAR(uniform.section(s).footerTop(), listed.section(s).footerTop(), 1e-9);
    for (int r = 0; r < listed.numberOfRows(s); ++r) {
      EXPECT_NEAR(uniform.rowTop({s, r}), listed.rowTop({s, r}), 1e-9) << s << "," << r;
      EXPECT_NEAR(uniform.rowHeight({s, r}), listed.rowHeight({s, r}), 1e-9) << s << "," << r;
    }
    // Ranges from every row edge and from points just beside it.
    for (int r = 0; r <= listed.numberOfRows(s); ++r) {
      const double edge = uniform.rowTop({s, r});
      for (double y : {edge, std::nextafter(edge, -1e18), std::nextafter(edge, 1e18), edge + 0.1}) ys.push_back(y);
    }
  }
  for (double top : ys) {
    for (double length : {0.001, 1.0 / 3, 44.0, 300.0}) {
      EXPECT_EQ(uniform.rowsIn(top, top + length), rowsInOneByOne(uniform, top, top + length)) << top << "+" << length;
      EXPECT_EQ(listed.rowsIn(top, top + length), rowsInOneByOne(listed, top, top + length)) << top << "+" << length;
    }
  }
}

// A long load whose sections grow from few rows to many, told of as many sections as come, of
// fewer and of more: the row offsets' list grows as the rows come, and every row stands where
// the heights summed one by one put it.
TEST(TableLayoutTest, ALongLoadOfSectionsThatGrowPlacesEveryRowAtItsSum) {
  for (int told : {0, 40, 2000, 100000}) {
    TableLayout layout;
    layout.begin(12, told);
    std::vector<std::vector<double>> heights;
    for (int s = 0; s < 2000; ++s) {
      // One row in the first sections, up to 40 in the last ones.
      std::vector<double> rows(static_cast<size_t>(1 + s / 50), 0);
      for (size_t r = 0; r < rows.size(); ++r) rows[r] = 5 + static_cast<double>((s * 7 + r * 3) % 11) / 4;
      heights.push_back(rows);
      layout.addSection(s % 5 ? 0 : 16, rows, 2);
    }
    layout.end(3);
    double y = 12;
    for (int s = 0; s < 2000; ++s) {
      y += s % 5 ? 0 : 16;
      const auto& rows = heights[static_cast<size_t>(s)];
      ASSERT_EQ(layout.numberOfRows(s), static_cast<int>(rows.size())) << told << ": " << s;
      for (size_t r = 0; r < rows.size(); ++r) {
        ASSERT_DOUBLE_EQ(layout.rowTop({s, static_cast<int>(r)}), y) << told << ": " << s << "," << r;
        ASSERT_DOUBLE_EQ(layout.rowHeight({s, static_cast<int>(r)}), rows[r]) << told << ": " << s << "," << r;
        y += rows[r];
      }
      y += 2;
    }
    EXPECT_DOUBLE_EQ(layout.contentHeight(), y + 3) << told;
  }
}

// Sections measured again with as many rows, with other counts, taken out and put in, over and
// over (far past the point where the rows' offsets are packed again): every row stands where a
// layout made afresh from the same heights puts it.
TEST(TableLayoutTest, SectionsChangedOverAndOverAnswerAsALayoutMadeAfresh) {
  std::vector<std::vector<double>> heights;
  unsigned seed = 7;
  auto next = [&seed](unsigned below) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % below;
  };
  auto rowsOf = [&] {
    std::vector<double> rows(next(6));
    for (double& row : rows) row = 10 + next(90) / 3.0;
    return rows;
  };
  TableLayout changed;
  changed.begin(20, 50);
  for (int s = 0; s < 50; ++s) {
    heights.push_back(rowsOf());
    changed.addSection(s % 3 ? 0 : 28, heights.back(), 0);
  }
  changed.end(5);
  auto expectAsMadeAfresh = [&](int round) {
    TableLayout fresh;
    fresh.begin(20);
    for (size_t s = 0; s < heights.size(); ++s) fresh.addSection(changed.section(static_cast<int>(s)).headerHeight, heights[s], 0);
    fresh.end(5);
    ASSERT_EQ(changed.numberOfSections(), fresh.numberOfSections()) << round;
    EXPECT_EQ(changed.contentHeight(), fresh.contentHeight()) << round;
    for (int s = 0; s < fresh.numberOfSections(); ++s) {
      ASSERT_EQ(changed.numberOfRows(s), fresh.numberOfRows(s)) << round << ": " << s;
      for (int r = 0; r <= fresh.numberOfRows(s); ++r) {
        ASSERT_EQ(changed.rowTop({s, r}), fresh.rowTop({s, r})) << round << ": " << s << "," << r;
      }
    }
    const double middle = fresh.contentHeight() / 2;
    EXPECT_EQ(changed.rowsIn(middle, middle + 200), fresh.rowsIn(middle, middle + 200)) << round;
  };
  for (int round = 0; round < 400; ++round) {
    const int at = static_cast<int>(next(static_cast<unsigned>(heights.size())));
    if (round % 2 == 0) {
      // Measured again: as many rows every fourth time, else as many as it happens.
      std::vector<double> rows = rowsOf();
      if (round % 8 == 0) rows.resize(heights[static_cast<size_t>(at)].size(), 31);
      heights[static_cast<size_t>(at)] = rows;
      std::vector<std::pair<int, TableLayout::NextSection>> measured;
      measured.emplace_back(at, TableLayout::NextSection{changed.section(at).headerHeight, rows, 0});
      changed.replaceSections(std::move(measured), 20, 5);
    } else {
      // One taken out, one put in at the top (a post that arrived).
      heights.erase(heights.begin() + at);
      heights.insert(heights.begin(), rowsOf());
      std::vector<std::pair<int, TableLayout::NextSection>> measured;
      measured.emplace_back(0, TableLayout::NextSection{0, heights.front(), 0});
      changed.spliceSections({at}, {0}, std::move(measured), 20, 5);
    }
    expectAsMadeAfresh(round);
  }
}

}  // namespace
}  // namespace qkl
