#ifndef QKL_REPORTS_SCREENS_QKLBEHAVECATEGORYVIEWCONTROLLER_H_
#define QKL_REPORTS_SCREENS_QKLBEHAVECATEGORYVIEWCONTROLLER_H_

#include <QPointer>
#include <memory>
#include <string>

#include "common/RouteValue.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "foundation/Disposable.h"
#include "reports/QKLBehaveCategoryViewModel.h"
#include "reports/screens/ReportScreenServices.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/ViewController.h"

namespace qkl {

// One behaviour category: its name on a plain row.
class QKLBehaveCategoryTableViewCell : public TableViewCell {
 public:
  static constexpr const char* kIdentifier = "QKLBehaveCategoryTableViewCell";
  QKLBehaveCategoryTableViewCell();
  Label* nameLabel() const { return nameLabel_; }

 protected:
  void layoutSubviews() override;

 private:
  Label* nameLabel_ = nullptr;
};

// The behaviour categories of one of the teacher's classes, under a class picker in the title;
// a row opens the record screen for that class and category. Errors of the class list or the
// configuration show their text in the tip overlay.
// Main thread only.
class QKLBehaveCategoryViewController : public ViewController,
                                        public TableViewDataSource,
                                        public TableViewDelegate,
                                        public RouteTarget {
 public:
  static std::shared_ptr<QKLBehaveCategoryViewController> instantiate(ReportScreenServices services);
  ~QKLBehaveCategoryViewController() override;

  int64_t classId() const { return classId_; }
  void setClassId(int64_t classId) { classId_ = classId; }
  void setRouteValue(const std::string& name, const RouteValue& value) override;

  QKLBehaveCategoryViewModel* viewModel() const { return viewModel_.get(); }
  TableView* tableView() const { return table_; }
  Label* tips() const { return tips_; }
  QKLNavigationTitleView* titleView() const { return titleView_; }
  void chooseClass(int64_t classId, const std::string& name);

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override { return 0.1; }
  double heightForFooter(TableView& table, int section) override { return 0.1; }
  void didSelectRow(TableView& table, const IndexPath& indexPath) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  explicit QKLBehaveCategoryViewController(ReportScreenServices services);
  void showCategories();
  void showClassPicker(bool up);
  void loadFailed(const Error& error);

  const ReportScreenServices services_;
  int64_t classId_ = 0;
  std::unique_ptr<QKLBehaveCategoryViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<Label> tips_;
  QPointer<QKLNavigationTitleView> titleView_;
  ScopedDisposable subscriptions_;
  // Leaves on a completed role switch; declared last, so it ends first.
  ScopedDisposable closing_;
};

}  // namespace qkl

#endif  // QKL_REPORTS_SCREENS_QKLBEHAVECATEGORYVIEWCONTROLLER_H_
