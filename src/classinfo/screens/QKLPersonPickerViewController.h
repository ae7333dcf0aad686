#ifndef QKL_CLASSINFO_SCREENS_QKLPERSONPICKERVIEWCONTROLLER_H_
#define QKL_CLASSINFO_SCREENS_QKLPERSONPICKERVIEWCONTROLLER_H_

#include <functional>
#include <memory>

#include <QPointer>

#include "classinfo/QKLPersonPickerViewModel.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class Label;
class QKLCheckListHeaderView;
class View;

// Chooses receivers group by group: foldable groups with a check for each group and each member,
// "全部" above them, and the number of distinct people chosen below. Every change is reported
// through selectedPersonDidChanged. Main thread only.
class QKLPersonPickerViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  // (selected members, distinct people, all selected)
  using SelectionBlock = std::function<void(const QKLPersonPickerViewModel::Members&, size_t, bool)>;

  // Loads the school's class groups itself when the view loads.
  explicit QKLPersonPickerViewController(std::shared_ptr<QKLReceiverListManager> receivers)
      : receivers_(std::move(receivers)) {}
  // Over groups the caller fills in; loads nothing itself.
  static std::shared_ptr<QKLPersonPickerViewController> instantiateWithViewModel(
      std::shared_ptr<QKLPersonPickerViewModel> viewModel);

  void setSelectedPersonDidChanged(SelectionBlock block) { selectedPersonDidChanged_ = std::move(block); }
  // Keeps the choice and, when groups are there, marks it and reports.
  void selectPersons(QKLPersonPickerViewModel::Members persons);
  const QKLPersonPickerViewModel::Members& alreadySelectedPersons() const { return alreadySelectedPersons_; }

  void loadView() override;
  void viewDidLoad() override;

  const std::shared_ptr<QKLPersonPickerViewModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return table_; }
  Label* footerLabel() const { return footerLabel_; }
  QKLCheckListHeaderView* allHeader() const { return allHeader_; }

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView&, int) override { return 44; }
  double heightForFooter(TableView&, int) override { return 0.1; }
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void report();
  void reload();

  std::shared_ptr<QKLReceiverListManager> receivers_;
  std::shared_ptr<QKLPersonPickerViewModel> viewModel_;
  SelectionBlock selectedPersonDidChanged_;
  QKLPersonPickerViewModel::Members alreadySelectedPersons_;
  View* root_ = nullptr;
  QPointer<TableView> table_;
  Label* footerLabel_ = nullptr;
  QKLCheckListHeaderView* allHeader_ = nullptr;
  qkl::ScopedDisposable subscriptions_;
};

}  // namespace qkl

#endif  // QKL_CLASSINFO_SCREENS_QKLPERSONPICKERVIEWCONTROLLER_H_
