/*
 * Feeds a table with one section per layout, where a section is either a post or rows of another
 * kind. Three lists describe the sections and must change together: cells_ holds the layout of a
 * section, feedRows_ its post pointer or null, and layouts_ the posts alone in section order.
 * Callers either replace the lists and reload, or splice them and tell the table the difference in
 * one batch of updates. The table's questions about rows then go through layoutOf(), so that rows
 * are measured before they are read.
 */
#include "circle/screens/FeedTableController.h"

#include "common/screens/FeedCells.h"
#include "common/screens/LayoutTableView.h"
#include "foundation/SameEnds.h"
#include "ui/TableViewCell.h"

namespace qkl {

FeedTableController::FeedTableController() = default;

FeedTableController::~FeedTableController() {
  // The table may outlive the screen, so it must drop its pointers to this object; table_ is null
  // when the view went first.
  if (table_) {
    table_->setDataSource(nullptr);
    table_->setDelegate(nullptr);
  }
}

void FeedTableController::loadView() {
  table_ = new LayoutTableView;
  // The margins go in before viewDidLoad() connects the data source, so the first rows measured
  // already see them.
  table_->padding = feedcell::kPadding;
  table_->leftMargin = feedcell::kLeftMargin;
  table_->rightMargin = feedcell::kRightMargin;
  table_->setBackgroundColor(Qt::white);
  setView(table_);
}

void FeedTableController::viewDidLoad() {
  ViewController::viewDidLoad();
  table_->setDataSource(this);
  table_->setDelegate(this);
}

void FeedTableController::setLayouts(std::vector<std::shared_ptr<FeedLayoutManager>> layouts) {
  // Posts only: each layout is known for a post's rows without a cast, and the list handed in
  // becomes the posts' list.
  cells_.clear();
  cells_.reserve(layouts.size());
  feedRows_.clear();
  feedRows_.reserve(layouts.size());
  for (const auto& layout : layouts) {
    layout->setParentController(this);
    // A plain pointer is enough: cells_ shares ownership of the same layout, so the pointer holds
    // as long as both lists change together.
    feedRows_.push_back(layout.get());
    cells_.push_back(layout);
  }
  layouts_ = std::move(layouts);
  if (table_) table_->reloadData();
}

void FeedTableController::setCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts) {
  assignCellLayouts(std::move(layouts));
  if (table_) table_->reloadData();
}

void FeedTableController::updateCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts, const ChangedLayouts& changed) {
  // The same layouts before and after a run of sections that came or went.
  const auto [head, tail] = sameEnds(cells_, layouts);
  // With sections A B C D shown and A X Y D asked for, head and tail are both 1, so two sections
  // go (B, C) and two come (X, Y).
  const size_t gone = cells_.size() - head - tail;
  const size_t came = layouts.size() - head - tail;
  // A list with nothing in common with the one shown is shown afresh.
  if (!table_ || (head + tail == 0 && gone > 0 && came > 0)) {
    // With a table, an empty list on one side does not end up here: it is spliced as a pure
    // insertion or removal. Without a table there is nothing to tell, and storing the lists is
    // enough.
    setCellLayouts(std::move(layouts));
    return;
  }
  const auto from = layouts.begin() + static_cast<std::ptrdiff_t>(head);
  spliceCellLayouts(head, gone, std::vector<std::shared_ptr<CellLayout>>(std::make_move_iterator(from),
                                                                         std::make_move_iterator(from + static_cast<std::ptrdiff_t>(came))),
                    changed);
}

void FeedTableController::spliceCellLayouts(size_t head, size_t gone, std::vector<std::shared_ptr<CellLayout>> layouts,
                                            const ChangedLayouts& changed) {
  // A run reaching past the end is cut to what exists: head 3 and gone 5 over 4 sections removes
  // just section 3.
  head = std::min(head, cells_.size());
  gone = std::min(gone, cells_.size() - head);
  const size_t came = layouts.size();
  // Only the layouts that came are new here: the others keep their places in the lists.
  size_t feedsBefore = 0;
  // layouts_ skips sections of other kinds, so the position in it has to be counted. For post,
  // other, post, post with head 2 and gone 1, feedsBefore and feedsGone are both 1, and
  // layouts_[1], the post of section 2, is taken out.
  for (size_t i = 0; i < head; ++i) feedsBefore += feedRows_[i] != nullptr;
  size_t feedsGone = 0;
  for (size_t i = head; i < head + gone; ++i) feedsGone += feedRows_[i] != nullptr;
  const auto at = static_cast<std::ptrdiff_t>(head);
  cells_.erase(cells_.begin() + at, cells_.begin() + at + static_cast<std::ptrdiff_t>(gone));
  feedRows_.erase(feedRows_.begin() + at, feedRows_.begin() + at + static_cast<std::ptrdiff_t>(gone));
  layouts_.erase(layouts_.begin() + static_cast<std::ptrdiff_t>(feedsBefore),
                 layouts_.begin() + static_cast<std::ptrdiff_t>(feedsBefore + feedsGone));
  std::vector<FeedLayoutManager*> cameRows;
  std::vector<std::shared_ptr<FeedLayoutManager>> cameFeeds;
  for (const auto& layout : layouts) {
    layout->setParentController(this);
    auto feed = std::dynamic_pointer_cast<FeedLayoutManager>(layout);
    // Pushed also when the cast gave null, so that feedRows_ keeps one entry per section. The
    // pointer has to be read before the next line moves feed away.
    cameRows.push_back(feed.get());
    if (feed) cameFeeds.push_back(std::move(feed));
  }
  cells_.insert(cells_.begin() + at, std::make_move_iterator(layouts.begin()), std::make_move_iterator(layouts.end()));
  feedRows_.insert(feedRows_.begin() + at, cameRows.begin(), cameRows.end());
  layouts_.insert(layouts_.begin() + static_cast<std::ptrdiff_t>(feedsBefore), cameFeeds.begin(), cameFeeds.end());
  if (!table_) return;
  auto sections = [](size_t from, size_t count) {
    std::vector<int> indexes;
    for (size_t i = 0; i < count; ++i) indexes.push_back(static_cast<int>(from + i));
    return indexes;
  };
  // The lists already hold the new state when the batch opens. Deleted and reloaded sections are
  // named by their index before the change, inserted ones by their index after it, so both runs
  // start at head.
  table_->beginUpdates();
  if (came > 0) table_->insertSections(sections(head, came), TableViewRowAnimation::kNone);
  if (gone > 0) table_->deleteSections(sections(head, gone), TableViewRowAnimation::kNone);
  for (size_t section = 0; section < cells_.size() && !changed.empty(); ++section) {
    // Sections just inserted are filled as new, so an entry for them in `changed` is passed over.
    if (section >= head && section < head + came) continue;
    auto found = changed.find(cells_[section].get());
    if (found == changed.end()) continue;
    // Behind the splice the index is shifted back: with head 2, gone 1 and came 3, section 5 was
    // section 5 - 3 + 1 = 3 before.
    const int before = static_cast<int>(section < head ? section : section - came + gone);
    const int now = static_cast<int>(section);
    FeedLayoutManager* feed = feedRows_[section];
    if (!feed) {
      table_->reloadSections({before}, TableViewRowAnimation::kNone);
      continue;
    }
    tellRowChanges(before, now, found->second);
  }
  table_->endUpdates();
}

void FeedTableController::updateRowsOf(const std::vector<std::pair<size_t, std::vector<std::string>>>& changed) {
  if (!table_) return;
  table_->beginUpdates();
  for (const auto& [section, was] : changed) {
    // No section moves here, so one index serves as both before and now; an index past the end is
    // passed over.
    if (section >= cells_.size()) continue;
    const int at = static_cast<int>(section);
    if (!feedRows_[section]) {
      table_->reloadSections({at}, TableViewRowAnimation::kNone);
    } else {
      tellRowChanges(at, at, was);
    }
  }
  table_->endUpdates();
}

// Belongs between beginUpdates() and endUpdates(): reloads, refills and deletes carry the old
// section index, inserts the new one.
void FeedTableController::tellRowChanges(int before, int now, const std::vector<std::string>& was) {
  FeedLayoutManager* feed = feedRows_[static_cast<size_t>(now)];
  // Measures the post first if needed, since rowLooks() must describe the new rows. A post whose
  // hasLayout is still true at the table's width is not measured again, so whoever changes it has
  // to clear that flag.
  layoutOf(now);
  const std::vector<std::string> is = feed->rowLooks();
  // The rows that look the same at the start and at the end stay; those between are filled
  // again where there are as many as before, and removed or added where the counts differ.
  const auto [same, sameEnd] = sameEnds(was, is);
  // For looks h a b f before and h a c d f now, same is 2 and sameEnd is 1, so one old row faces
  // two new ones: row 2 is filled again and row 3 is inserted.
  const size_t wasRows = was.size() - same - sameEnd;
  const size_t isRows = is.size() - same - sameEnd;
  std::vector<IndexPath> reloaded;
  std::vector<IndexPath> refilled;
  std::vector<IndexPath> deleted;
  std::vector<IndexPath> inserted;
  for (size_t row = 0; row < std::max(wasRows, isRows); ++row) {
    const int at = static_cast<int>(same + row);
    if (row < wasRows && row < isRows) {
      // A cell that the filling sets whole keeps its row: only what changed in it repaints.
      (feed->fillsWholeCell(at) ? refilled : reloaded).push_back({before, at});
    } else if (row < wasRows) {
      deleted.push_back({before, at});
    } else {
      inserted.push_back({now, at});
    }
  }
  if (!reloaded.empty()) table_->reloadRows(reloaded, TableViewRowAnimation::kNone);
  if (!refilled.empty()) table_->reconfigureRows(refilled);
  if (!deleted.empty()) table_->deleteRows(deleted, TableViewRowAnimation::kNone);
  if (!inserted.empty()) table_->insertRows(inserted, TableViewRowAnimation::kNone);
}

// Stores the lists without telling the table; the caller reloads it.
void FeedTableController::assignCellLayouts(std::vector<std::shared_ptr<CellLayout>> layouts) {
  cells_ = std::move(layouts);
  layouts_.clear();
  feedRows_.clear();
  feedRows_.reserve(cells_.size());
  for (const auto& layout : cells_) {
    layout->setParentController(this);
    auto feed = std::dynamic_pointer_cast<FeedLayoutManager>(layout);
    feedRows_.push_back(feed.get());
    if (feed) layouts_.push_back(std::move(feed));
  }
}

CellLayout* FeedTableController::layoutOf(int section) {
  if (section < 0 || static_cast<size_t>(section) >= cells_.size()) return nullptr;
  // Rows measured for another width are measured again; rows laid out for this width elsewhere
  // (another table of posts) are kept.
  if (FeedLayoutManager* feed = feedRows_[static_cast<size_t>(section)]) {
    // Clearing hasLayout forces the measuring below. With no table the width is not compared.
    if (table_ && feed->measuredWidth != table_->width()) feed->hasLayout = false;
    if (!feed->hasLayout) feed->layoutWithContainer(table_);
    return feed;
  }
  CellLayout* layout = cells_[static_cast<size_t>(section)].get();
  // Layouts of other kinds are laid out on each call, even when the height of a single row is
  // asked.
  layout->layoutWithContainer(table_);
  return layout;
}

int FeedTableController::numberOfSections(TableView&) { return static_cast<int>(cells_.size()); }

int FeedTableController::numberOfRows(TableView&, int section) {
  CellLayout* layout = layoutOf(section);
  if (!layout) return 0;
  // A post's rows are counted from its measured rows, without a call through the layout's table.
  FeedLayoutManager* feed = feedRows_[static_cast<size_t>(section)];
  return static_cast<int>(feed ? feed->FeedRowLayout::rowCount() : layout->rowCount());
}

TableViewCell* FeedTableController::cellForRow(TableView& table, const IndexPath& indexPath) {
  CellLayout* layout = layoutOf(indexPath.section);
  if (!layout) return nullptr;
  const std::string identifier = layout->identifierForRow(indexPath.row);
  TableViewCell* cell = table.dequeueReusableCell(identifier);
  // When the table has no cell for the identifier, the plain footer cell takes its place.
  if (!cell) cell = table.dequeueReusableCell("QKLFooterCell");
  // Another screen showing the same layout may have set itself as its parent, so this one takes it
  // back before the cell is filled.
  layout->setParentController(this);
  layout->configCell(cell, indexPath.row, &table);
  return cell;
}

double FeedTableController::heightForRow(TableView&, const IndexPath& indexPath) {
  CellLayout* layout = layoutOf(indexPath.section);
  return layout ? layout->heightForRow(indexPath.row) : 0;
}

void FeedTableController::heightsForRows(TableView&, int section, std::span<double> heights) {
  // One layoutOf() call serves the whole section, where heightForRow() makes one per row. An
  // unknown section fills the span with 0.
  CellLayout* layout = layoutOf(section);
  if (FeedLayoutManager* feed = layout ? feedRows_[static_cast<size_t>(section)] : nullptr) {
    // A post's rows read straight from its measured rows.
    for (size_t row = 0; row < heights.size(); ++row) heights[row] = feed->FeedRowLayout::heightForRow(static_cast<int64_t>(row));
    return;
  }
  for (size_t row = 0; row < heights.size(); ++row) heights[row] = layout ? layout->heightForRow(static_cast<int64_t>(row)) : 0;
}

}  // namespace qkl
