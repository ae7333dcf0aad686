#ifndef QKL_CLASSINFO_SCREENS_QKLCLASSPICKERCONTROLLER_H_
#define QKL_CLASSINFO_SCREENS_QKLCLASSPICKERCONTROLLER_H_

#include <functional>
#include <memory>
#include <optional>

#include <QPointer>

#include "classinfo/QKLClassPickerViewModel.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

class ImageView;
class View;

// Checks several of the user's current classes: one mark per class and an "all" area above
// them. The confirm button hands the checked classes to selectedClassInfoDidChanged and closes
// the screen; leaving by the back button hands nothing. Main thread only.
class QKLClassPickerController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  using SelectionBlock = std::function<void(const QKLClassPickerViewModel::ClassList& selected)>;

  explicit QKLClassPickerController(QKLClassInfoManager* classes) : classes_(classes) {}

  void setSelectedClassInfoDidChanged(SelectionBlock block) { selectedClassInfoDidChanged_ = std::move(block); }
  void setAlreadySelectedClasses(std::optional<QKLClassPickerViewModel::ClassInfos> classes) {
    alreadySelectedClasses_ = std::move(classes);
  }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  const std::shared_ptr<QKLClassPickerViewModel>& viewModel() const { return viewModel_; }
  TableView* tableView() const { return table_; }
  View* allView() const { return allView_; }
  ImageView* icon() const { return icon_; }
  void setIsChecked(bool checked);
  void tapClick();
  void confirm();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForFooter(TableView&, int) override { return 0.1; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 private:
  QKLClassInfoManager* const classes_;
  SelectionBlock selectedClassInfoDidChanged_;
  std::optional<QKLClassPickerViewModel::ClassInfos> alreadySelectedClasses_;
  std::shared_ptr<QKLClassPickerViewModel> viewModel_;
  View* root_ = nullptr;
  View* allView_ = nullptr;
  ImageView* icon_ = nullptr;
  QPointer<TableView> table_;
  qkl::ScopedDisposable subscriptions_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CLASSINFO_SCREENS_QKLCLASSPICKERCONTROLLER_H_
