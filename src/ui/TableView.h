#ifndef QKL_UI_TABLEVIEW_H_
#define QKL_UI_TABLEVIEW_H_

#include <QPointer>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <type_traits>
#include <vector>

#include "ui/ReuseQueue.h"
#include "ui/ScrollView.h"
#include "ui/TableLayout.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/TableViewHeaderFooterView.h"

namespace qkl {

enum class TableViewStyle {
  kPlain,    // white; section headers stay at the top while their section scrolls under them
  kGrouped,  // grey background, headers and footers scroll with their sections
};
enum class TableViewScrollPosition { kNone, kTop, kMiddle, kBottom };
// Accepted for the client's calls; changes are shown at once.
enum class TableViewRowAnimation { kNone, kAutomatic, kFade, kTop, kBottom };

// A vertical list of sections and rows, virtualised: only the rows on screen, plus a small
// margin, have cell widgets. Cells that leave the screen are queued by reuse identifier and
// handed out again by dequeueReusableCell(), so a list of 10,000 rows costs what a screenful
// costs. Row heights come from the delegate (all rows are measured on reload; nothing is
// estimated). A table that is not on screen leaves that until it shows, at the width it shows
// at, unless asked about its rows before.
//
// The data source and the delegate are not owned; clear them (or destroy the table) before they
// go. Insert, delete and reload calls describe a change the data source has already made; a
// change whose counts do not add up is logged and shown by a full reload.
// Main thread only.
class TableView : public ScrollView {
  Q_OBJECT

 public:
  // Rows this far (points) above and below the visible area have cells too.
  static constexpr double kPreloadMargin = 44;
  // How long a scroll without a drag stays still before it counts as settled.
  static constexpr int kScrollSettleMs = 250;

  explicit TableView(TableViewStyle style = TableViewStyle::kPlain, QWidget* parent = nullptr);
  ~TableView() override;

  TableViewStyle style() const { return style_; }
  void setDataSource(TableViewDataSource* dataSource);
  void setDelegate(TableViewDelegate* delegate);
  TableViewDataSource* dataSource() const { return dataSource_; }
  TableViewDelegate* delegate() const { return delegate_; }

  // Cells by reuse identifier. A registered factory makes a new cell when none is queued.
  void registerCell(const std::string& identifier, std::function<TableViewCell*()> factory);
  // Registers T, made as T(identifier) or T(TableViewCellStyle::kDefault, identifier).
  template <typename T>
  void registerCellClass(const std::string& identifier);
  // A queued cell (prepared for reuse) or a new one of the registered factory; nullptr when
  // neither exists (the data source then makes one itself).
  TableViewCell* dequeueReusableCell(const std::string& identifier);
  void registerHeaderFooter(const std::string& identifier, std::function<TableViewHeaderFooterView*()> factory);
  TableViewHeaderFooterView* dequeueReusableHeaderFooterView(const std::string& identifier);

  // Asks the data source and delegate again for everything; clears the selection.
  void reloadData();
  // Loads the rows again and shows them from `offset()`, asked once the new rows have their
  // places (a list that keeps its place as rows come in above it): the rows are laid out once.
  void reloadData(const std::function<QPointF()>& offset);
  // Changes between these calls are applied together at endUpdates().
  void beginUpdates();
  void endUpdates();
  void insertRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::kAutomatic);
  void deleteRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::kAutomatic);
  void reloadRows(const std::vector<IndexPath>& indexPaths, TableViewRowAnimation animation = TableViewRowAnimation::kAutomatic);
  // Rows whose content (and maybe height) changed, each filled again in the cell it has: the
  // data source's cellForRow() is asked for the row, and dequeueReusableCell() of the row's
  // identifier hands back that very cell as it is, not prepared for reuse, so the cell repaints
  // only what the filling changes. The data source must then set everything the cell shows. A
  // cell of another identifier takes the row's place as on a reload.
  void reconfigureRows(const std::vector<IndexPath>& indexPaths);
  void insertSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::kAutomatic);
  void deleteSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::kAutomatic);
  void reloadSections(const std::vector<int>& sections, TableViewRowAnimation animation = TableViewRowAnimation::kAutomatic);

  int numberOfSections();
  int numberOfRows(int section);
  // Content coordinates.
  QRectF rectForRow(const IndexPath& indexPath);
  QRectF rectForHeader(int section);
  std::optional<IndexPath> indexPathForRow(const QPointF& contentPoint);
  std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
  // The cell of a row that has one (on screen or in the margin), else nullptr.
  TableViewCell* cellForRow(const IndexPath& indexPath) const;
  // Rows and cells within the visible area, in table order.
  std::vector<IndexPath> indexPathsForVisibleRows();
  std::vector<TableViewCell*> visibleCells();
  void scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated = false);

  // Selection (single). Selecting from code does not call the delegate.
  void selectRow(const std::optional<IndexPath>& indexPath, bool animated = false,
                 TableViewScrollPosition position = TableViewScrollPosition::kNone);
  void deselectRow(const IndexPath& indexPath, bool animated = false);
  std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }
  // Default: true.
  void setAllowsSelection(bool allows) { allowsSelection_ = allows; }
  bool allowsSelection() const { return allowsSelection_; }

  // Views above the first and below the last section, as wide as the table and as high as they
  // are (a later change of their height moves the rows). The table owns them and deletes a view
  // it replaces (later, on the event loop), unless its owner first took it back by giving it
  // another parent. nullptr removes the view.
  void setTableHeaderView(QWidget* view);
  QWidget* tableHeaderView() const { return tableHeader_; }
  void setTableFooterView(QWidget* view);
  QWidget* tableFooterView() const { return tableFooter_; }

  // Defaults: rows 44; section header and footer -1, meaning 28 with a title and 0 without in
  // the plain style (grouped: 38 / 10 and 28 / 10).
  void setRowHeight(double height);
  double rowHeight() const { return rowHeight_; }
  void setSectionHeaderHeight(double height);
  void setSectionFooterHeight(double height);
  // Default: true, colour #dddddd.
  void setSeparatorsVisible(bool visible);
  void setSeparatorColor(const QColor& color);

  // Every cell widget the table holds: on screen, in the margin and queued (benchmarks, tests).
  // Once scrolling settles, the queue is empty.
  int liveCellCount() const;
  // How many times tables walked the free memory to give it back, all tables together (tests).
  static int64_t freedMemoryWalks() { return freedMemoryWalks_; }

  // For TableViewCell: a tap ended on `cell`.
  void cellTapped(TableViewCell* cell);

  bool eventFilter(QObject* watched, QEvent* event) override;

 protected:
  void layoutContent() override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Updates {
    std::vector<IndexPath> insertedRows, deletedRows, reloadedRows, reconfiguredRows;
    std::vector<int> insertedSections, deletedSections, reloadedSections;
    bool empty() const;
  };

  void ensureLoaded();
  void rebuildGeometry();
  // The heights of `rows` rows of `section`, as the delegate gives them, into `heights`.
  void measureRows(int section, int rows, std::vector<double>& heights);
  // After a table header or footer changed height: the rows move, the data source is not asked.
  void placeRowsBetweenEndViews();
  void recycleAll();
  // Once a scroll (or a change of size) settles, deletes the queued cells: a queued cell keeps
  // its whole subtree alive, and making one again costs less than keeping many. A change of size
  // settles on the next turn of the event loop, a drag or fling when it ends, and a scroll that
  // moves the table without one (a wheel, a key, a jump) when it has not moved for
  // kScrollSettleMs: scroll steps coming one after another keep their cells and leave the freed
  // memory where it is until they stop. Changes of rows in place (a like, a post arriving) keep
  // the queue for the next change.
  void scheduleTrim();
  void trimReuseQueue();
  static inline int64_t freedMemoryWalks_ = 0;
  // `hide`: false when the caller hides the cell later unless it was taken again meanwhile.
  void recycleCell(TableViewCell* cell, bool hide = true);
  void recycleSectionView(TableViewHeaderFooterView* view);
  void applyUpdates();
  // The geometry after a change, asking the data source and delegate only about the sections
  // the change names (old indexes but for insertedSections and insertedRows' sections).
  void rebuildChangedSections(const std::vector<int>& oldCounts, int newSections, const std::set<int>& deletedSections,
                              const std::set<int>& insertedSections, const std::set<int>& reloadedSections,
                              const std::map<int, std::set<int>>& deletedRows,
                              const std::map<int, std::set<int>>& insertedRows,
                              const std::map<int, std::set<int>>& reloadedRows);
  double headerHeightFor(int section);
  double footerHeightFor(int section);
  TableViewHeaderFooterView* makeSectionView(int section, bool header);
  void placeSectionViews(double top, double bottom);
  void placeTableHeaderFooter();
  void adopt(QWidget* view);
  // After a change of rows, before the cells are placed: when the cells below the changed rows
  // all move by one distance, keeping their sizes, their pixels are copied there with one blit
  // of the viewport (Qt paints only the strip it uncovers) and those cells are marked to move
  // without a repaint. `leaving`: the cells the change takes away, not yet hidden. Returns the
  // part of the viewport the blit filled with pixels that stay right (empty when none).
  QRect blitShiftedRows(const std::vector<TableViewCell*>& leaving);
  // Moves or hides a cell whose pixels the blit already put where they belong.
  void quietly(TableViewCell* cell, const std::function<void()>& change);
  // Asks the data source to fill the cell of a row on screen again (reconfigureRows()).
  void refillCell(const IndexPath& indexPath);
  // Gives `cell` the place of its row in the viewport.
  void placeCell(TableViewCell* cell, const IndexPath& indexPath);
  // Shows a cell new to the screen in its row's place, with the row's separator and selection.
  void showCell(TableViewCell* cell, const IndexPath& indexPath);
  // Makes `view` the table header or footer held in `slot`, retiring the one it replaces.
  void replaceEndView(QPointer<QWidget>& slot, QWidget* view);

  const TableViewStyle style_;
  TableViewDataSource* dataSource_ = nullptr;
  TableViewDelegate* delegate_ = nullptr;
  ReuseQueue<TableViewCell> cells_;
  ReuseQueue<TableViewHeaderFooterView> sectionViews_;
  std::map<IndexPath, TableViewCell*> visible_;
  std::map<int, TableViewHeaderFooterView*> headers_;
  std::map<int, TableViewHeaderFooterView*> footers_;
  TableLayout layout_;
  std::vector<int> counts_;
  bool loaded_ = false;
  int updateDepth_ = 0;
  Updates updates_;
  std::optional<IndexPath> selected_;
  bool allowsSelection_ = true;
  QPointer<QWidget> tableHeader_;
  QPointer<QWidget> tableFooter_;
  double rowHeight_ = 44;
  double sectionHeaderHeight_ = -1;
  double sectionFooterHeight_ = -1;
  bool separatorsVisible_ = true;
  QColor separatorColor_{0xdd, 0xdd, 0xdd};
  int lastWidth_ = -1;
  bool inLayout_ = false;
  // The cells of blitShiftedRows(), while the layout after the blit places them.
  std::set<const QWidget*> quietCells_;
  // The cell refillCell() hands back to the data source's dequeue of its identifier.
  TableViewCell* heldCell_ = nullptr;
  bool trimScheduled_ = false;
  // Whether the rows moved since the last trim, and where they were when last told of a scroll.
  bool scrolledSinceTrim_ = false;
  QPointF scrolledTo_;
  QTimer scrollSettle_;
};

template <typename T>
void TableView::registerCellClass(const std::string& identifier) {
  static_assert(std::is_base_of_v<TableViewCell, T>);
  registerCell(identifier, [identifier]() -> TableViewCell* {
    if constexpr (std::is_constructible_v<T, std::string>) {
      return new T(identifier);
    } else {
      return new T(TableViewCellStyle::kDefault, identifier);
    }
  });
}

}  // namespace qkl

#endif  // QKL_UI_TABLEVIEW_H_
