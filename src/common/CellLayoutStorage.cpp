#include "common/CellLayoutStorage.h"

namespace qkl {

void CellLayoutStorage::addLayoutSection(std::shared_ptr<CellLayoutSection> section) {
  if (section) sections_.push_back(std::move(section));
}

int CellLayoutStorage::numberOfRowsInSection(int section) const { return layoutSectionForSection(section)->numberRows(); }

const std::shared_ptr<CellLayoutSection>& CellLayoutStorage::layoutSectionForSection(int section) const {
  return sections_.at(static_cast<size_t>(section));
}

const std::shared_ptr<CellLayoutManager>& CellLayoutStorage::layoutManagerForIndexPath(const CellIndexPath& indexPath) const {
  return layoutSectionForSection(indexPath.section)->layoutManagerForRow(indexPath.row);
}

void CellLayoutStorage::newSectionWithTitle(std::optional<std::string> title, double headerHeight, double footerHeight) {
  auto section = std::make_shared<CellLayoutSection>();
  section->setTitle(std::move(title));
  section->setHeaderHeight(headerHeight);
  section->setFooterHeight(footerHeight);
  layoutSection_ = section;
  sections_.push_back(std::move(section));
}

void CellLayoutStorage::newLayoutManagerWithIdentifier(std::string identifier) {
  layoutManager_ = std::make_shared<CellLayoutManager>(std::move(identifier));
  addLayoutManager(layoutManager_);
}

void CellLayoutStorage::addLayoutManager(std::shared_ptr<CellLayoutManager> row) {
  if (layoutSection_) layoutSection_->addLayoutManager(std::move(row));
}

std::shared_ptr<CellLayoutStorage> CellLayoutStorage::copy() const {
  auto copy = std::make_shared<CellLayoutStorage>();
  copy->sections_ = sections_;
  copy->tableHeader_ = tableHeader_;
  copy->tableFooter_ = tableFooter_;
  return copy;
}

}  // namespace qkl
