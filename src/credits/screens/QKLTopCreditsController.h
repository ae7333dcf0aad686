#ifndef QKL_CREDITS_SCREENS_QKLTOPCREDITSCONTROLLER_H_
#define QKL_CREDITS_SCREENS_QKLTOPCREDITSCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "credits/QKLTopCreditsViewModel.h"
#include "credits/screens/CreditsScreenServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {


// Last week's credit ranking of the school's teachers: the week's dates and the rules link in
// the header, one row per teacher with medals for the first three places, and a right button to
// the user's own credit history. Loaded once, when the view loads. The navigation bar is clear
// over the header and darkens as the list scrolls. Main thread only.
class QKLTopCreditsController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kEmpty = "上周还没有排行哦";
  static constexpr const char* kRuleTitle = "查看榜单规则 >";
  static constexpr const char* kHistoryTitle = "我的花朵";

  explicit QKLTopCreditsController(CreditsScreenServices services);
  ~QKLTopCreditsController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  TableView* tableView() const { return table_; }
  Label* date() const { return date_; }
  Button* checkRuleBtn() const { return checkRuleBtn_; }
  const std::shared_ptr<QKLTopCreditsViewModel>& viewModel() const { return viewModel_; }
  // Opens the rules page (the rules button's action).
  void openRules();
  // Pushes the credit history (the right button's action).
  void showHistory();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;
  void didScroll(TableView& table) override;

 private:
  CreditsScreenServices services_;
  std::shared_ptr<QKLTopCreditsViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QWidget> header_;
  QPointer<Label> date_;
  QPointer<Button> checkRuleBtn_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_QKLTOPCREDITSCONTROLLER_H_
