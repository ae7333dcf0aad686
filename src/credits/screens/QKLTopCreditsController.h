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
// the user's own credit history. Loaded once, when the view loads. The screen draws under a
// clear bar of its own (the navigation bar is hidden while it shows): the green header shows
// through it, a black overlay darkens it as the list scrolls, and its white back button returns.
// Main thread only.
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
  // The clear bar over the header: its overlay colour, back button and history button.
  View* bar() const { return bar_; }
  Button* backButton() const { return backButton_; }
  Button* historyButton() const { return historyButton_; }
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
  QPointer<View> bar_;
  QPointer<Label> barTitle_;
  QPointer<Button> backButton_;
  QPointer<Button> historyButton_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_QKLTOPCREDITSCONTROLLER_H_
