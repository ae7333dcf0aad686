/*
 * Shows a grid of equal cells and keeps cells only for the rows near the visible area.
 * rebuildGeometry() asks the data source for counts and works out the columns and vertical extent
 * of each section; layoutContent() turns the scroll offset into a list of wanted items, keeps
 * their cells, releases the others and requests what is missing. Clearing loaded_ marks counts and
 * cells as stale, and ensureLoaded() renews them at the next query or layout.
 */
#include "ui/CollectionView.h"

#include <QShowEvent>
#include <cmath>

#include "foundation/Log.h"

namespace qkl {

CollectionView::CollectionView(CollectionViewFlowLayout layout, QWidget* parent)
    : ScrollView(parent), flow_(layout) {
  // Cells are placed directly in the viewport by layoutContent(), so nothing is put into the
  // content view.
  contentView()->hide();
}

void CollectionView::setFlowLayout(CollectionViewFlowLayout layout) {
  flow_ = layout;
  reloadData();
}

// A hidden view puts off loading until it is shown or something asks for its geometry.
void CollectionView::setDataSource(CollectionViewDataSource* dataSource) {
  dataSource_ = dataSource;
  loaded_ = false;
  if (isVisible()) layoutContent();
}

void CollectionView::registerCell(const std::string& identifier, std::function<CollectionViewCell*()> factory) {
  cells_.registerFactory(identifier, std::move(factory));
}

// Only a cell taken from the queue goes through prepareForReuse(); a new one from the factory has
// no previous item to clear.
CollectionViewCell* CollectionView::dequeueReusableCell(const std::string& identifier) {
  if (CollectionViewCell* cell = cells_.dequeue(identifier)) {
    cell->prepareForReuse();
    return cell;
  }
  return cells_.make(identifier);
}

int CollectionView::liveCellCount() const { return static_cast<int>(visible_.size() + cells_.queuedCount()); }

void CollectionView::reloadData() {
  loaded_ = false;
  layoutContent();
}

void CollectionView::ensureLoaded() {
  if (loaded_) return;
  // Set before the data source is asked, so that a query it makes on this view does not start
  // loading again.
  loaded_ = true;
  for (auto& [path, cell] : visible_) {
    // A cell without an identifier cannot be asked for again, so it is deleted instead of queued.
    // deleteLater() matters because a reload may start in the cell's own mouse handler, through
    // didSelectItem().
    if (cell->reuseIdentifier().empty()) {
      cell->deleteLater();
    } else {
      cells_.enqueue(cell);
    }
  }
  visible_.clear();
  rebuildGeometry();
}

void CollectionView::rebuildGeometry() {
  sections_.clear();
  const int count = dataSource_ ? std::max(0, dataSource_->numberOfSections(*this)) : 0;
  const double width = viewport()->width();
  const double available = width - flow_.sectionInset.left - flow_.sectionInset.right;
  // At least 1, so the column count never divides by zero when size and spacing are both zero.
  const double itemWidth = std::max(1.0, flow_.itemSize.width());
  double y = 0;
  for (int s = 0; s < count; ++s) {
    Section section;
    section.top = y;
    section.items = std::max(0, dataSource_->numberOfItems(*this, s));
    // n columns need n widths and n - 1 gaps, hence the spacing added to both sides. With 320
    // available, items of 50 and spacing 10, 330 / 60 gives 5 columns, and the gaps widen to (320
    // - 250) / 4 = 17.5.
    section.columns = std::max(1, static_cast<int>((available + flow_.minimumInteritemSpacing) /
                                                   (itemWidth + flow_.minimumInteritemSpacing)));
    section.spacing = section.columns > 1 ? (available - section.columns * itemWidth) / (section.columns - 1) : 0;
    // Rounds up: 12 items in 5 columns take 3 rows.
    const int rows = (section.items + section.columns - 1) / section.columns;
    y += flow_.sectionInset.top + rows * flow_.itemSize.height() + std::max(0, rows - 1) * flow_.minimumLineSpacing +
         flow_.sectionInset.bottom;
    section.bottom = y;
    sections_.push_back(section);
  }
  lastWidth_ = viewport()->width();
  setContentSize(QSizeF(width, y));
}

int CollectionView::numberOfItems(int section) {
  ensureLoaded();
  return section >= 0 && section < static_cast<int>(sections_.size()) ? sections_[static_cast<size_t>(section)].items : 0;
}

// The result is in content coordinates, before scrolling; an unknown path gives an empty
// rectangle. With 5 columns, items of 50, gaps of 17.5, line spacing 10 and no insets, item 7 is
// row 1, column 2, at x 135 and y 60 within its section.
QRectF CollectionView::rectForItem(const IndexPath& path) {
  ensureLoaded();
  if (path.section < 0 || path.section >= static_cast<int>(sections_.size())) return {};
  const Section& section = sections_[static_cast<size_t>(path.section)];
  if (path.row < 0 || path.row >= section.items) return {};
  const int row = path.row / section.columns;
  const int column = path.row % section.columns;
  return QRectF(flow_.sectionInset.left + column * (flow_.itemSize.width() + section.spacing),
                section.top + flow_.sectionInset.top + row * (flow_.itemSize.height() + flow_.minimumLineSpacing),
                flow_.itemSize.width(), flow_.itemSize.height());
}

// Gives nullptr for an item that has no cell now, which includes valid items scrolled out of
// range.
CollectionViewCell* CollectionView::cellForItem(const IndexPath& path) const {
  auto found = visible_.find(path);
  return found == visible_.end() ? nullptr : found->second;
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const {
  for (const auto& [path, visible] : visible_) {
    if (visible == cell) return path;
  }
  return std::nullopt;
}

void CollectionView::scrollToItem(const IndexPath& path, bool animated) {
  const QRectF rect = rectForItem(path);
  if (!rect.isEmpty()) scrollRectToVisible(rect, animated);
}

void CollectionView::cellTapped(CollectionViewCell* cell) {
  if (auto path = indexPathForCell(cell); path && delegate_) delegate_->didSelectItem(*this, *path);
}

void CollectionView::layoutContent() {
  // Calls made back into this method while it works, for instance by the data source, return at
  // once, since visible_ is being rearranged.
  if (inLayout_) return;
  inLayout_ = true;
  ensureLoaded();
  const double offset = contentOffset().y();
  const double top = offset - kPreloadMargin;
  const double bottom = offset + viewport()->height() + kPreloadMargin;
  // The items in range, by rows of each section in range.
  std::vector<IndexPath> wanted;
  const double rowPitch = flow_.itemSize.height() + flow_.minimumLineSpacing;
  for (int s = 0; s < static_cast<int>(sections_.size()); ++s) {
    const Section& section = sections_[static_cast<size_t>(s)];
    if (section.bottom <= top || section.top >= bottom || section.items == 0) continue;
    const double first = section.top + flow_.sectionInset.top;
    const int rows = (section.items + section.columns - 1) / section.columns;
    // Clamped because the range may begin above the section or end below it. With a row pitch of
    // 60 and a range from 150 to 650, the rows are 2 to 10, but a section of 3 rows stops at row
    // 2.
    const int firstRow = std::clamp(static_cast<int>(std::floor((top - first) / rowPitch)), 0, rows - 1);
    const int lastRow = std::clamp(static_cast<int>(std::floor((bottom - first) / rowPitch)), 0, rows - 1);
    for (int row = firstRow; row <= lastRow; ++row) {
      for (int column = 0; column < section.columns; ++column) {
        const int item = row * section.columns + column;
        // The last row may be only partly filled.
        if (item < section.items) wanted.push_back({s, item});
      }
    }
  }
  std::map<IndexPath, CollectionViewCell*> kept;
  for (const auto& path : wanted) {
    if (auto found = visible_.find(path); found != visible_.end()) {
      kept.emplace(path, found->second);
      visible_.erase(found);
    }
  }
  // What remains in visible_ has left the range. These cells are queued before new ones are
  // requested, so the data source can reuse them in this same pass.
  for (auto& [path, cell] : visible_) {
    if (cell->reuseIdentifier().empty()) {
      cell->hide();
      cell->deleteLater();
    } else {
      cells_.enqueue(cell);
    }
  }
  visible_ = std::move(kept);
  for (const auto& path : wanted) {
    CollectionViewCell*& cell = visible_[path];
    if (!cell) {
      cell = dataSource_ ? dataSource_->cellForItem(*this, path) : nullptr;
      if (!cell) {
        QKL_LOG_ERROR("collection data source gave no cell for section {} item {}", path.section, path.row);
        // The lookup above inserted an empty entry; it must go, because other loops call every
        // cell in visible_ without a null check. The item is asked for again at the next layout.
        visible_.erase(path);
        continue;
      }
      // setParent() hides a widget, so show() has to come after it.
      if (cell->parentWidget() != viewport()) cell->setParent(viewport());
      cell->show();
    }
    // Kept cells are moved too, as scrolling changes their place in the viewport.
    const QRectF rect = rectForItem(path).translated(-contentOffset());
    cell->setGeometry(rect.toRect());
  }
  inLayout_ = false;
}

void CollectionView::resizeEvent(QResizeEvent* event) {
  ScrollView::resizeEvent(event);
  // Columns depend on the width alone. The cells that stay in range keep their content and are
  // only moved.
  if (loaded_ && viewport()->width() != lastWidth_) {
    rebuildGeometry();
    layoutContent();
  }
}

void CollectionView::showEvent(QShowEvent* event) {
  ScrollView::showEvent(event);
  layoutContent();
}

}  // namespace qkl
