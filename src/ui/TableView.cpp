#include "ui/TableView.h"

#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <cmath>
#include <set>
#include <utility>
#include <vector>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "foundation/Log.h"
#include "ui/Label.h"

namespace qkl {
namespace {

constexpr const char* kDefaultSectionView = "qkl.TableView.section";

int toPixel(double y) { return static_cast<int>(std::lround(y)); }

// Gives the pages of freed memory back to the system, when megabytes lie free. Scrolling frees
// the pictures the image cache lets go and the cells of rows that left, and other allocations
// land between the holes: without this the allocator keeps those pages. It walks the free
// memory and hands the pages back (a few tenths of a millisecond, and every page used again
// after it faults in anew), so it runs when a scroll settles, not every frame.
void releaseFreedMemory() {
#if defined(__GLIBC__)
  constexpr size_t kWorthReleasing = 2 * 1024 * 1024;
  if (mallinfo2().fordblks > kWorthReleasing) malloc_trim(0);
#endif
}

}  // namespace

bool TableView::Updates::empty() const {
  return insertedRows.empty() && deletedRows.empty() && reloadedRows.empty() && reconfiguredRows.empty() &&
         insertedSections.empty() &&
         deletedSections.empty() && reloadedSections.empty();
}

TableView::TableView(TableViewStyle style, QWidget* parent) : ScrollView(parent), style_(style) {
  if (style_ == TableViewStyle::kGrouped) setBackgroundColor(QColor(0xef, 0xef, 0xf4));
  contentView()->hide();
  registerHeaderFooter(kDefaultSectionView, [] { return new TableViewHeaderFooterView(kDefaultSectionView); });
  scrollSettle_.setSingleShot(true);
  scrollSettle_.setInterval(kScrollSettleMs);
  connect(&scrollSettle_, &QTimer::timeout, this, &TableView::scheduleTrim);
  connect(this, &ScrollView::didScroll, this, [this] {
    // Only rows that moved leave cells and pictures behind: an offset set again where it was
    // (an inset changed below the rows) frees nothing worth a walk of the free memory.
    if (const QPointF offset = contentOffset(); offset != scrolledTo_) {
      scrolledTo_ = offset;
      scrolledSinceTrim_ = true;
    }
    scrollSettle_.start();
    if (delegate_) delegate_->didScroll(*this);
  });
  connect(this, &ScrollView::didEndDragging, this, [this](bool willDecelerate) {
    if (!willDecelerate) scheduleTrim();
  });
  connect(this, &ScrollView::didEndDecelerating, this, &TableView::scheduleTrim);
}

TableView::~TableView() {
  // Cells may hold subscriptions that call back into the data source: end them first.
  dataSource_ = nullptr;
  delegate_ = nullptr;
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
  dataSource_ = dataSource;
  loaded_ = false;
  if (isVisible()) layoutContent();
}

void TableView::setDelegate(TableViewDelegate* delegate) {
  delegate_ = delegate;
  loaded_ = false;
  if (isVisible()) layoutContent();
}

void TableView::registerCell(const std::string& identifier, std::function<TableViewCell*()> factory) {
  cells_.registerFactory(identifier, std::move(factory));
}

TableViewCell* TableView::dequeueReusableCell(const std::string& identifier) {
  if (heldCell_ && heldCell_->reuseIdentifier() == identifier) return std::exchange(heldCell_, nullptr);
  if (TableViewCell* cell = cells_.dequeue(identifier)) {
    cell->prepareForReuse();
    return cell;
  }
  return cells_.make(identifier);
}

void TableView::registerHeaderFooter(const std::string& identifier,
                                     std::function<TableViewHeaderFooterView*()> factory) {
  sectionViews_.registerFactory(identifier, std::move(factory));
}

TableViewHeaderFooterView* TableView::dequeueReusableHeaderFooterView(const std::string& identifier) {
  if (TableViewHeaderFooterView* view = sectionViews_.dequeue(identifier)) {
    view->prepareForReuse();
    return view;
  }
  return sectionViews_.make(identifier);
}

int TableView::liveCellCount() const {
  return static_cast<int>(visible_.size() + cells_.queuedCount());
}

void TableView::setRowHeight(double height) {
  rowHeight_ = height;
  loaded_ = false;
}

void TableView::setSectionHeaderHeight(double height) {
  sectionHeaderHeight_ = height;
  loaded_ = false;
}

void TableView::setSectionFooterHeight(double height) {
  sectionFooterHeight_ = height;
  loaded_ = false;
}

void TableView::setSeparatorsVisible(bool visible) {
  separatorsVisible_ = visible;
  for (auto& [path, cell] : visible_) cell->setSeparator(visible, separatorColor_);
}

void TableView::setSeparatorColor(const QColor& color) {
  separatorColor_ = color;
  for (auto& [path, cell] : visible_) cell->setSeparator(separatorsVisible_, color);
}

// --- Geometry -------------------------------------------------------------------------------

double TableView::headerHeightFor(int section) {
  double height = delegate_ ? delegate_->heightForHeader(*this, section) : -1;
  if (height >= 0) return height;
  if (sectionHeaderHeight_ >= 0) return sectionHeaderHeight_;
  const bool titled = dataSource_ && !dataSource_->titleForHeader(*this, section).empty();
  if (style_ == TableViewStyle::kGrouped) return titled ? 38 : 10;
  return titled ? 28 : 0;
}

double TableView::footerHeightFor(int section) {
  double height = delegate_ ? delegate_->heightForFooter(*this, section) : -1;
  if (height >= 0) return height;
  if (sectionFooterHeight_ >= 0) return sectionFooterHeight_;
  const bool titled = dataSource_ && !dataSource_->titleForFooter(*this, section).empty();
  if (style_ == TableViewStyle::kGrouped) return titled ? 28 : 10;
  return titled ? 28 : 0;
}

void TableView::measureRows(int section, int rows, std::vector<double>& heights) {
  heights.assign(static_cast<size_t>(std::max(0, rows)), rowHeight_);
  if (delegate_ && !heights.empty()) delegate_->heightsForRows(*this, section, heights);
}

void TableView::rebuildGeometry() {
  counts_.clear();
  const int sections = dataSource_ ? std::max(0, dataSource_->numberOfSections(*this)) : 0;
  counts_.reserve(static_cast<size_t>(sections));
  layout_.begin(tableHeader_ ? tableHeader_->height() : 0, sections);
  std::vector<double> heights;
  for (int s = 0; s < sections; ++s) {
    const int rows = std::max(0, dataSource_->numberOfRows(*this, s));
    counts_.push_back(rows);
    if (!delegate_) {
      // Every row is the table's row height: no list of them to keep.
      layout_.addSection(headerHeightFor(s), rows, rowHeight_, footerHeightFor(s));
      continue;
    }
    measureRows(s, rows, heights);
    layout_.addSection(headerHeightFor(s), heights, footerHeightFor(s));
  }
  layout_.end(tableFooter_ ? tableFooter_->height() : 0);
  lastWidth_ = viewport()->width();
  setContentSize(QSizeF(viewport()->width(), layout_.contentHeight()));
}

void TableView::ensureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  recycleAll();
  selected_.reset();
  rebuildGeometry();
}

int TableView::numberOfSections() {
  ensureLoaded();
  return layout_.numberOfSections();
}

int TableView::numberOfRows(int section) {
  ensureLoaded();
  return layout_.numberOfRows(section);
}

QRectF TableView::rectForRow(const IndexPath& indexPath) {
  ensureLoaded();
  if (!layout_.contains(indexPath)) return {};
  return QRectF(0, layout_.rowTop(indexPath), viewport()->width(), layout_.rowHeight(indexPath));
}

QRectF TableView::rectForHeader(int section) {
  ensureLoaded();
  if (section < 0 || section >= layout_.numberOfSections()) return {};
  const auto& s = layout_.section(section);
  return QRectF(0, s.top, viewport()->width(), s.headerHeight);
}

std::optional<IndexPath> TableView::indexPathForRow(const QPointF& contentPoint) {
  ensureLoaded();
  return layout_.rowAt(contentPoint.y());
}

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
  for (const auto& [path, visibleCell] : visible_) {
    if (visibleCell == cell) return path;
  }
  return std::nullopt;
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
  auto found = visible_.find(indexPath);
  return found == visible_.end() ? nullptr : found->second;
}

std::vector<IndexPath> TableView::indexPathsForVisibleRows() {
  ensureLoaded();
  layoutContent();
  std::vector<IndexPath> result;
  const double top = contentOffset().y();
  auto rows = layout_.rowsIn(top, top + viewport()->height());
  if (!rows) return result;
  for (std::optional<IndexPath> path = rows->first; path && *path <= rows->second; path = layout_.next(*path)) {
    result.push_back(*path);
  }
  return result;
}

std::vector<TableViewCell*> TableView::visibleCells() {
  std::vector<TableViewCell*> result;
  for (const auto& path : indexPathsForVisibleRows()) {
    if (auto* cell = cellForRow(path)) result.push_back(cell);
  }
  return result;
}

void TableView::scrollToRow(const IndexPath& indexPath, TableViewScrollPosition position, bool animated) {
  ensureLoaded();
  if (!layout_.contains(indexPath)) return;
  const double top = layout_.rowTop(indexPath);
  const double height = layout_.rowHeight(indexPath);
  const double viewHeight = viewport()->height();
  QPointF offset = contentOffset();
  switch (position) {
    case TableViewScrollPosition::kNone:
      scrollRectToVisible(QRectF(0, top, 1, height), animated);
      return;
    case TableViewScrollPosition::kTop:
      offset.setY(top);
      break;
    case TableViewScrollPosition::kMiddle:
      offset.setY(top + height / 2 - viewHeight / 2);
      break;
    case TableViewScrollPosition::kBottom:
      offset.setY(top + height - viewHeight);
      break;
  }
  setContentOffset(offset, animated);
}

// --- Selection --------------------------------------------------------------------------------

void TableView::selectRow(const std::optional<IndexPath>& indexPath, bool animated, TableViewScrollPosition position) {
  ensureLoaded();
  if (selected_ && selected_ != indexPath) {
    if (auto* cell = cellForRow(*selected_)) cell->setSelected(false, animated);
  }
  selected_.reset();
  if (!indexPath || !layout_.contains(*indexPath)) return;
  selected_ = indexPath;
  if (auto* cell = cellForRow(*indexPath)) cell->setSelected(true, animated);
  if (position != TableViewScrollPosition::kNone) scrollToRow(*indexPath, position, animated);
}

void TableView::deselectRow(const IndexPath& indexPath, bool animated) {
  if (auto* cell = cellForRow(indexPath)) cell->setSelected(false, animated);
  if (selected_ == indexPath) selected_.reset();
}

void TableView::cellTapped(TableViewCell* cell) {
  if (!allowsSelection_) return;
  auto path = indexPathForCell(cell);
  if (!path) return;
  if (selected_ && selected_ != *path) {
    const IndexPath previous = *selected_;
    deselectRow(previous);
    if (delegate_) delegate_->didDeselectRow(*this, previous);
  }
  selected_ = *path;
  cell->setSelected(true);
  if (delegate_) delegate_->didSelectRow(*this, *path);
}

// --- Table header and footer ------------------------------------------------------------------

void TableView::adopt(QWidget* view) {
  if (view->parentWidget() != viewport()) view->setParent(viewport());
  view->show();
}

void TableView::setTableHeaderView(QWidget* view) { replaceEndView(tableHeader_, view); }

void TableView::setTableFooterView(QWidget* view) { replaceEndView(tableFooter_, view); }

void TableView::replaceEndView(QPointer<QWidget>& slot, QWidget* view) {
  if (slot && slot != view) {
    QWidget* replaced = slot;
    replaced->removeEventFilter(this);
    replaced->hide();
    // Later: the view may be replaced from its own event handler. One that its owner took back
    // (gave another parent) is the owner's to keep.
    if (replaced->parentWidget() == viewport()) replaced->deleteLater();
  }
  slot = view;
  if (view) {
    // An end view never given a size has none, as an empty one that only ends the rows is meant:
    // Qt would give a new widget 640 x 480 (100 x 30 with a parent).
    if (!view->testAttribute(Qt::WA_Resized)) view->resize(view->width(), 0);
    adopt(view);
    view->installEventFilter(this);
  }
  if (loaded_) {
    // The rows keep their heights whatever stands above and below them.
    placeRowsBetweenEndViews();
    layoutContent();
  }
}

void TableView::placeRowsBetweenEndViews() {
  // The rows keep their heights: only where they start moves.
  layout_.setTableHeaderFooterHeights(tableHeader_ ? tableHeader_->height() : 0, tableFooter_ ? tableFooter_->height() : 0);
  setContentSize(QSizeF(viewport()->width(), layout_.contentHeight()));
}

bool TableView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize && (watched == tableHeader_ || watched == tableFooter_) && loaded_ &&
      !inLayout_) {
    auto* resize = static_cast<QResizeEvent*>(event);
    if (resize->size().height() != resize->oldSize().height()) {
      placeRowsBetweenEndViews();
      layoutContent();
    }
  }
  return ScrollView::eventFilter(watched, event);
}

void TableView::placeTableHeaderFooter() {
  const double offset = contentOffset().y();
  const int width = viewport()->width();
  if (tableHeader_) tableHeader_->setGeometry(0, toPixel(-offset), width, tableHeader_->height());
  if (tableFooter_) {
    tableFooter_->setGeometry(0, toPixel(layout_.tableFooterTop() - offset), width, tableFooter_->height());
  }
}

// --- Recycling and placing --------------------------------------------------------------------

void TableView::recycleCell(TableViewCell* cell, bool hide) {
  if (cell->reuseIdentifier().empty()) {
    // A cell without identifier cannot be handed out again.
    cell->hide();
    cell->deleteLater();
    return;
  }
  if (hide) {
    cells_.enqueue(cell);
  } else {
    cells_.enqueueShown(cell);
  }
}

void TableView::recycleSectionView(TableViewHeaderFooterView* view) {
  if (view->reuseIdentifier().empty()) {
    view->hide();
    view->deleteLater();
    return;
  }
  sectionViews_.enqueue(view);
}

void TableView::scheduleTrim() {
  if (trimScheduled_) return;
  trimScheduled_ = true;
  QMetaObject::invokeMethod(this, &TableView::trimReuseQueue, Qt::QueuedConnection);
}

void TableView::trimReuseQueue() {
  trimScheduled_ = false;
  // A drag or fling goes on laying out every frame: its end asks again.
  if (isDragging() || isDecelerating()) return;
  // The next move hands back the cells it scrolls away before it asks for new ones, so the
  // queue needs none kept: a queued cell holds its subtree and the pictures of its last row.
  const bool deleting = cells_.queuedCount() > 0;
  cells_.trim([](const std::string&) { return 0; });
  // A scroll frees what the image cache lets go even when every cell was taken again.
  if (deleting || scrolledSinceTrim_) {
    ++freedMemoryWalks_;
    releaseFreedMemory();
  }
  scrolledSinceTrim_ = false;
}

void TableView::recycleAll() {
  for (auto& [path, cell] : visible_) recycleCell(cell);
  visible_.clear();
  for (auto& [section, view] : headers_) recycleSectionView(view);
  headers_.clear();
  for (auto& [section, view] : footers_) recycleSectionView(view);
  footers_.clear();
}

TableViewHeaderFooterView* TableView::makeSectionView(int section, bool header) {
  TableViewHeaderFooterView* view = nullptr;
  if (delegate_) view = header ? delegate_->viewForHeader(*this, section) : delegate_->viewForFooter(*this, section);
  if (view) return view;
  const std::string title =
      dataSource_ ? (header ? dataSource_->titleForHeader(*this, section) : dataSource_->titleForFooter(*this, section))
                  : std::string();
  view = dequeueReusableHeaderFooterView(kDefaultSectionView);
  view->setBackgroundColor(style_ == TableViewStyle::kPlain ? QColor(0xf7, 0xf7, 0xf7) : QColor());
  view->textLabel()->setText(title);
  return view;
}

void TableView::placeSectionViews(double top, double bottom) {
  auto sections = layout_.sectionsIn(top, bottom);
  auto outside = [&](int s) { return !sections || s < sections->first || s > sections->second; };
  for (auto it = headers_.begin(); it != headers_.end();) {
    if (outside(it->first) || layout_.section(it->first).headerHeight <= 0) {
      recycleSectionView(it->second);
      it = headers_.erase(it);
    } else {
      ++it;
    }
  }
  for (auto it = footers_.begin(); it != footers_.end();) {
    if (outside(it->first) || layout_.section(it->first).footerHeight <= 0) {
      recycleSectionView(it->second);
      it = footers_.erase(it);
    } else {
      ++it;
    }
  }
  if (!sections) return;
  const double offset = contentOffset().y();
  const int width = viewport()->width();
  for (int s = sections->first; s <= sections->second; ++s) {
    const auto& section = layout_.section(s);
    if (section.headerHeight > 0) {
      auto& view = headers_[s];
      if (!view) {
        view = makeSectionView(s, true);
        adopt(view);
      }
      double y = section.top;
      if (style_ == TableViewStyle::kPlain) {
        // The header stays at the top of the visible area until its section's end pushes it up.
        y = std::max(y, offset + contentInset().top);
        y = std::min(y, section.bottom - section.headerHeight);
      }
      view->setGeometry(0, toPixel(y - offset), width, toPixel(section.headerHeight));
      view->raise();
    }
    if (section.footerHeight > 0 && section.footerTop() < bottom && section.bottom > top) {
      auto& view = footers_[s];
      if (!view) {
        view = makeSectionView(s, false);
        adopt(view);
      }
      view->setGeometry(0, toPixel(section.footerTop() - offset), width, toPixel(section.footerHeight));
    } else if (auto found = footers_.find(s); found != footers_.end()) {
      recycleSectionView(found->second);
      footers_.erase(found);
    }
  }
}

void TableView::layoutContent() {
  // A table not on screen has no cells to place, and the size it has may not be the one it is
  // shown at (a screen is made, filled and then placed): its rows are measured once it shows.
  if (inLayout_ || !isVisible()) return;
  inLayout_ = true;
  ensureLoaded();
  // Sized again while hidden: the heights may depend on the width.
  if (viewport()->width() != lastWidth_) rebuildGeometry();
  const double offset = contentOffset().y();
  const double height = viewport()->height();
  const double top = offset - kPreloadMargin;
  const double bottom = offset + height + kPreloadMargin;
  auto rows = layout_.rowsIn(top, bottom);

  // The cells leaving stay shown until the rows entering have taken what they reuse: a cell
  // that leaves and is taken again in this pass only moves (hiding and showing a cell with its
  // subtree cost a sixth of a scroll step of short rows).
  std::vector<TableViewCell*> leaving;
  for (auto it = visible_.begin(); it != visible_.end();) {
    if (!rows || it->first < rows->first || rows->second < it->first) {
      // A cell the blit moved off the screen: its old place shows other rows already.
      if (quietCells_.count(it->second)) {
        quietly(it->second, [&] { recycleCell(it->second); });
      } else {
        recycleCell(it->second, false);
        leaving.push_back(it->second);
      }
      it = visible_.erase(it);
    } else {
      ++it;
    }
  }
  if (rows && dataSource_) {
    for (std::optional<IndexPath> path = rows->first; path && *path <= rows->second; path = layout_.next(*path)) {
      TableViewCell*& cell = visible_[*path];
      const bool fresh = cell == nullptr;
      if (fresh) {
        cell = dataSource_->cellForRow(*this, *path);
        if (!cell) {
          QKL_LOG_ERROR("table data source gave no cell for section {} row {}", path->section, path->row);
          visible_.erase(*path);
          continue;
        }
        showCell(cell, *path);
        if (delegate_) delegate_->willDisplayCell(*this, *cell, *path);
      } else if (quietCells_.count(cell)) {
        quietly(cell, [&] { placeCell(cell, *path); });
      } else {
        placeCell(cell, *path);
      }
    }
  }
  if (!leaving.empty()) {
    std::set<const TableViewCell*> taken;
    for (const auto& [path, cell] : visible_) taken.insert(cell);
    for (TableViewCell* cell : leaving) {
      if (!taken.count(cell)) cell->hide();
    }
  }
  placeSectionViews(top, bottom);
  placeTableHeaderFooter();
  inLayout_ = false;
}

void TableView::placeCell(TableViewCell* cell, const IndexPath& indexPath) {
  const double offset = contentOffset().y();
  const double rowTop = layout_.rowTop(indexPath);
  const int y0 = toPixel(rowTop - offset);
  const int y1 = toPixel(rowTop + layout_.rowHeight(indexPath) - offset);
  cell->setGeometry(0, y0, viewport()->width(), y1 - y0);
}

void TableView::showCell(TableViewCell* cell, const IndexPath& indexPath) {
  // A cell never placed is placed before it shows: shown first where Qt put it (the top left
  // corner), it would have the rows there painted again too. A reused cell shows first where
  // it was (measured: placing those before they show repaints about a fifth more of an
  // arriving post's neighbours).
  if (!cell->testAttribute(Qt::WA_Resized)) placeCell(cell, indexPath);
  adopt(cell);
  cell->setSeparator(separatorsVisible_, separatorColor_);
  cell->setSelected(selected_ == indexPath);
  placeCell(cell, indexPath);
}

void TableView::refillCell(const IndexPath& indexPath) {
  auto found = visible_.find(indexPath);
  if (found == visible_.end() || !dataSource_) return;
  TableViewCell* cell = found->second;
  heldCell_ = cell;
  TableViewCell* filled = dataSource_->cellForRow(*this, indexPath);
  heldCell_ = nullptr;
  if (filled == cell) return;
  // Another kind of cell: the row's cell goes, as on a reload.
  recycleCell(cell);
  if (!filled) {
    QKL_LOG_ERROR("table data source gave no cell for section {} row {}", indexPath.section, indexPath.row);
    visible_.erase(found);
    return;
  }
  found->second = filled;
  showCell(filled, indexPath);
  if (delegate_) delegate_->willDisplayCell(*this, *filled, indexPath);
}

void TableView::quietly(TableViewCell* cell, const std::function<void()>& change) {
  // Qt marks what a child's move or hide uncovers and covers, in the child and in its parent,
  // only while both take updates.
  QWidget* port = viewport();
  const bool portOff = port->testAttribute(Qt::WA_UpdatesDisabled);
  const bool cellOff = cell->testAttribute(Qt::WA_UpdatesDisabled);
  port->setAttribute(Qt::WA_UpdatesDisabled, true);
  cell->setAttribute(Qt::WA_UpdatesDisabled, true);
  change();
  cell->setAttribute(Qt::WA_UpdatesDisabled, cellOff);
  port->setAttribute(Qt::WA_UpdatesDisabled, portOff);
}

void TableView::resizeEvent(QResizeEvent* event) {
  ScrollView::resizeEvent(event);
  scheduleTrim();
  // Heights may depend on the width: a shown table measures its rows again now, a hidden one
  // when it shows.
  if (loaded_ && isVisible() && viewport()->width() != lastWidth_) {
    rebuildGeometry();
    layoutContent();
  }
}

void TableView::showEvent(QShowEvent* event) {
  ScrollView::showEvent(event);
  layoutContent();
}

void TableView::reloadData() {
  loaded_ = false;
  updates_ = Updates();
  layoutContent();
}

void TableView::reloadData(const std::function<QPointF()>& offset) {
  loaded_ = false;
  updates_ = Updates();
  ensureLoaded();
  setContentOffset(offset());
}

}  // namespace qkl
