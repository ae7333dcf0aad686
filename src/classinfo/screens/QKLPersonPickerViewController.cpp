#include "classinfo/screens/QKLPersonPickerViewController.h"

#include "classinfo/screens/QKLCheckListHeaderView.h"
#include "classinfo/screens/QKLCheckListTableViewCell.h"
#include "common/screens/ProgressOverlay.h"
#include "common/screens/UIColorHexColors.h"
#include "common/screens/ViewTips.h"
#include "foundation/ErrorReason.h"
#include "ui/BarButtonItem.h"
#include "ui/Fonts.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/TableViewHeaderFooterView.h"
#include "ui/View.h"

namespace qkl {
namespace {

// A group's header as a section view of the table.
class GroupHeader : public TableViewHeaderFooterView {
 public:
  GroupHeader() : TableViewHeaderFooterView("QKLCheckListHeaderView"), header(new QKLCheckListHeaderView) {
    header->setParent(this);
  }
  QKLCheckListHeaderView* header;

 protected:
  void layoutSubviews() override { header->setGeometry(rect()); }
};

}  // namespace

std::shared_ptr<QKLPersonPickerViewController> QKLPersonPickerViewController::instantiateWithViewModel(
    std::shared_ptr<QKLPersonPickerViewModel> viewModel) {
  auto picker = std::make_shared<QKLPersonPickerViewController>(nullptr);
  picker->viewModel_ = std::move(viewModel);
  return picker;
}

void QKLPersonPickerViewController::loadView() {
  root_ = new View();
  table_ = new TableView(TableViewStyle::kPlain, root_);
  table_->registerCell(QKLCheckListTableViewCell::kIdentifier, [] { return new QKLCheckListTableViewCell; });
  table_->registerHeaderFooter("QKLCheckListHeaderView", [] { return new GroupHeader; });
  table_->setRowHeight(44);
  footerLabel_ = new Label(root_);
  footerLabel_->setTextFont(systemFont(14));
  footerLabel_->setTextColor(colorWithRGB(0x666666));
  footerLabel_->setTextAlignment(Qt::AlignCenter);
  root_->setBackgroundColor(Qt::white);
  root_->setLayoutBlock([this](View& view) {
    table_->setGeometry(0, 0, view.width(), std::max(0, view.height() - 44));
    footerLabel_->setGeometry(0, std::max(0, view.height() - 44), view.width(), 44);
  });
  setView(root_);
}

void QKLPersonPickerViewController::viewDidLoad() {
  table_->setDataSource(this);
  table_->setDelegate(this);
  if (!viewModel_) {
    viewModel_ = std::make_shared<QKLPersonPickerViewModel>(receivers_);
    ProgressOverlay::showLoading();
    subscriptions_ += viewModel_->fetchReceiverList().subscribe(
        [](const bool&) {},
        [](const Error& error) { ProgressOverlay::showTip(QString::fromStdString(errorMessage(error))); },
        [this] {
          ProgressOverlay::hide();
          viewModel_->selectPersons(alreadySelectedPersons_);
          reload();
        });
  }
  allHeader_ = new QKLCheckListHeaderView;
  allHeader_->setCheckedStyle(0, [this](bool checked, int) {
    viewModel_->updateAllPersonStatus(checked);
    reload();
    report();
  }, [](bool, int) {});
  allHeader_->setIndex(0);
  allHeader_->nameLabel()->setText(std::string("全部"));
  allHeader_->setUnfold(false);
  allHeader_->setChecked(viewModel_->isAllPersonSelectd());
  allHeader_->resize(table_->width(), 44);
  table_->setTableHeaderView(allHeader_);
  navigationItem()->setRightBarButtonItem(BarButtonItem::withTitle("确定", [this] {
    if (navigationController()) navigationController()->popViewController(true);
  }));
  subscriptions_ += viewModel_->groupList().values().subscribeNext([this](const std::shared_ptr<QKLPersonPickerViewModel::Groups>& groups) {
    if (!groups || !table_) return;
    viewModel_->selectPersons(alreadySelectedPersons_);
    reload();
    dismissTip(root_);
  });
}

void QKLPersonPickerViewController::selectPersons(QKLPersonPickerViewModel::Members persons) {
  alreadySelectedPersons_ = std::move(persons);
  if (!viewModel_ || viewModel_->sectionCount() == 0) return;
  viewModel_->selectPersons(alreadySelectedPersons_);
  report();
  reload();
}

void QKLPersonPickerViewController::report() {
  if (!selectedPersonDidChanged_) return;
  alreadySelectedPersons_ = viewModel_->getSelectedPerson();
  selectedPersonDidChanged_(alreadySelectedPersons_, viewModel_->getSelectedPersonAfterDeduplication().size(),
                            viewModel_->isAllPersonSelectd());
}

void QKLPersonPickerViewController::reload() {
  if (table_) table_->reloadData();
}

int QKLPersonPickerViewController::numberOfSections(TableView&) {
  if (allHeader_) allHeader_->setChecked(viewModel_->isAllPersonSelectd());
  const size_t chosen = viewModel_->getSelectedPersonAfterDeduplication().size();
  if (footerLabel_) {
    footerLabel_->setText(chosen >= 1 ? "已选：" + std::to_string(chosen) + "人" : std::string("请选择收件人"));
  }
  return static_cast<int>(viewModel_->sectionCount());
}

int QKLPersonPickerViewController::numberOfRows(TableView&, int section) {
  return static_cast<int>(viewModel_->cellCountForSection(section));
}

TableViewCell* QKLPersonPickerViewController::cellForRow(TableView& table, const IndexPath& indexPath) {
  auto* cell = static_cast<QKLCheckListTableViewCell*>(table.dequeueReusableCell(QKLCheckListTableViewCell::kIdentifier));
  cell->setIsChecked(viewModel_->isSelectedForIndexPath(indexPath.section, indexPath.row));
  cell->checkName()->setText(viewModel_->cellNameForIndexPath(indexPath.section, indexPath.row).value_or(""));
  cell->checkName()->setTextFont(systemFont(14));
  return cell;
}

TableViewHeaderFooterView* QKLPersonPickerViewController::viewForHeader(TableView& table, int section) {
  auto* view = static_cast<GroupHeader*>(table.dequeueReusableHeaderFooterView("QKLCheckListHeaderView"));
  QKLCheckListHeaderView* header = view->header;
  header->setCheckedStyle(1, [this](bool checked, int index) {
    viewModel_->updateAllPersonStatus(checked, index);
    reload();
    report();
  }, [this](bool, int index) {
    viewModel_->updateGroupStatusForSection(index);
    reload();
  });
  header->setIndex(section);
  header->nameLabel()->setText(viewModel_->sectionNameForSection(section).value_or(""));
  header->setUnfold(viewModel_->isUnflodForSection(section));
  header->setChecked(viewModel_->isAllPersonSelectedForSection(section));
  return view;
}

void QKLPersonPickerViewController::didSelectRow(TableView&, const IndexPath& indexPath) {
  viewModel_->updatePersonStatusIndexPath(indexPath.section, indexPath.row);
  reload();
  report();
}

}  // namespace qkl
