#ifndef QKL_COMMON_SCREENS_QKLREADSTATUSCONTROLLER_H_
#define QKL_COMMON_SCREENS_QKLREADSTATUSCONTROLLER_H_

#include <QPointer>
#include <cstdint>
#include <memory>

#include "common/QKLReadStatusModelProtocol.h"
#include "common/screens/QKLNavigationTitleView.h"
#include "common/screens/QKLRatioView.h"
#include "foundation/Disposable.h"
#include "ui/Label.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {

// Who has read a published item and who has not, per class: section 0 the people who viewed it,
// section 1 the others, over any read-status model. An item sent to several classes gets a class
// switch in the title; a model that offers it shows a ratio chart with a sentence above the lists.
// Main thread only.
class QKLReadStatusController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr double kRatioHeaderHeight = 250;

  static std::shared_ptr<QKLReadStatusController> instantiate();
  static std::shared_ptr<QKLReadStatusController> instantiateWithViewModel(std::shared_ptr<QKLReadStatusModelProtocol> viewModel);
  ~QKLReadStatusController() override;

  const std::shared_ptr<QKLReadStatusModelProtocol>& viewModel() const { return viewModel_; }
  void setViewModel(std::shared_ptr<QKLReadStatusModelProtocol> viewModel) { viewModel_ = std::move(viewModel); }
  View* headerView() const { return headerView_; }
  QKLRatioView* ratioView() const { return ratioView_; }
  Label* ratioLabel() const { return ratioLabel_; }
  QKLNavigationTitleView* titleView() const { return titleView_; }
  TableView* tableView() const { return table_; }

  void reloadDataWithClassId(int64_t classId);
  void updateRatioView();
  void setTitleView();

  int numberOfSections(TableView& table) override;
  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForRow(TableView& table, const IndexPath& indexPath) override;
  double heightForHeader(TableView& table, int section) override;
  double heightForFooter(TableView& table, int section) override;
  TableViewHeaderFooterView* viewForHeader(TableView& table, int section) override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  QKLReadStatusController();
  void openClassMenu();
  void useHiddenHeader();

  std::shared_ptr<QKLReadStatusModelProtocol> viewModel_;
  QPointer<TableView> table_;
  // Kept while the hidden header takes the table's place (the table deletes headers it drops).
  QPointer<View> headerView_;
  QPointer<QKLRatioView> ratioView_;
  QPointer<Label> ratioLabel_;
  QPointer<QKLNavigationTitleView> titleView_;
  ScopedDisposable fetching_;
};

}  // namespace qkl

#endif  // QKL_COMMON_SCREENS_QKLREADSTATUSCONTROLLER_H_
