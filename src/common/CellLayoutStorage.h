#ifndef QKL_COMMON_CELLLAYOUTSTORAGE_H_
#define QKL_COMMON_CELLLAYOUTSTORAGE_H_

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/CellIndexPath.h"
#include "common/CellLayoutManager.h"
#include "common/CellLayoutSection.h"
#include "common/CellLayoutTableFooter.h"
#include "common/CellLayoutTableHeader.h"

namespace qkl {

// The whole description of one declarative table: sections of rows, and the table header and
// footer. A view model builds a storage in one go through the builder operations, which work on
// a cursor (the section and the row created last), and then publishes it; after publication it
// is read-only and a refresh publishes a new one.
//
//   auto storage = std::make_shared<CellLayoutStorage>();
//   storage->newSectionWithTitle(std::nullopt, 10, 0);
//   storage->newLayoutManagerWithIdentifier("QKLBaseValue1Cell");
//   storage->layoutManager()->setConfigCell(...);
//
// Indices are not checked: the controller only asks for those the storage reported.
// Main thread only.
class CellLayoutStorage {
 public:
  CellLayoutStorage() = default;

  const std::vector<std::shared_ptr<CellLayoutSection>>& sections() const { return sections_; }
  // Appends `section`; the cursor stays where it was.
  void addLayoutSection(std::shared_ptr<CellLayoutSection> section);

  int numberOfSections() const { return static_cast<int>(sections_.size()); }
  int numberOfRowsInSection(int section) const;
  const std::shared_ptr<CellLayoutSection>& layoutSectionForSection(int section) const;
  const std::shared_ptr<CellLayoutManager>& layoutManagerForIndexPath(const CellIndexPath& indexPath) const;

  // None: the table has no header (footer) view.
  const std::optional<CellLayoutTableHeader>& tableHeader() const { return tableHeader_; }
  void setTableHeader(std::optional<CellLayoutTableHeader> header) { tableHeader_ = std::move(header); }
  const std::optional<CellLayoutTableFooter>& tableFooter() const { return tableFooter_; }
  void setTableFooter(std::optional<CellLayoutTableFooter> footer) { tableFooter_ = std::move(footer); }

  // Builder. A new section becomes the current one and is appended.
  void newSectionWithTitle(std::optional<std::string> title, double headerHeight, double footerHeight);
  // A new row becomes the current one and goes to the current section (nowhere when there is
  // none yet; it is still the current row).
  void newLayoutManagerWithIdentifier(std::string identifier);
  // Appends `row` to the current section; nowhere when there is none.
  void addLayoutManager(std::shared_ptr<CellLayoutManager> row);
  // The cursor: the section and the row the builder made last.
  const std::shared_ptr<CellLayoutSection>& layoutSection() const { return layoutSection_; }
  const std::shared_ptr<CellLayoutManager>& layoutManager() const { return layoutManager_; }

  // A new storage with a new section list holding the same sections (appending to either list
  // leaves the other alone), the same table header and footer, and an empty cursor.
  std::shared_ptr<CellLayoutStorage> copy() const;

 private:
  std::vector<std::shared_ptr<CellLayoutSection>> sections_;
  std::optional<CellLayoutTableHeader> tableHeader_;
  std::optional<CellLayoutTableFooter> tableFooter_;
  std::shared_ptr<CellLayoutSection> layoutSection_;
  std::shared_ptr<CellLayoutManager> layoutManager_;
};

}  // namespace qkl

#endif  // QKL_COMMON_CELLLAYOUTSTORAGE_H_
