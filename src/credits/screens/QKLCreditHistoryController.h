#ifndef QKL_CREDITS_SCREENS_QKLCREDITHISTORYCONTROLLER_H_
#define QKL_CREDITS_SCREENS_QKLCREDITHISTORYCONTROLLER_H_

#include <memory>

#include <QPointer>

#include "credits/QKLCreditHistoryViewModel.h"
#include "credits/screens/CreditsScreenServices.h"
#include "foundation/Disposable.h"
#include "ui/TableView.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/ViewController.h"

#include <QTimer>

namespace qkl {


// The user's credits: the total in the header, counting up to its value whenever rows arrive,
// the operations page by page (pull to refresh, load more), a help page and, when the service
// offers it, its exchange site. Returning from the exchange site loads the first page again.
// One count-up timer per screen, stopped with the screen. Main thread only.
class QKLCreditHistoryController : public ViewController, public TableViewDataSource, public TableViewDelegate {
 public:
  static constexpr const char* kEmpty = "还没有花朵哦";
  static constexpr int kTickMs = 50;

  explicit QKLCreditHistoryController(CreditsScreenServices services);
  ~QKLCreditHistoryController() override;

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  TableView* tableView() const { return table_; }
  Label* totalPoint() const { return totalPoint_; }
  Button* exchangeBtn() const { return exchangeBtn_; }
  QTimer* timer() const { return timer_; }
  const std::shared_ptr<QKLCreditHistoryViewModel>& viewModel() const { return viewModel_; }
  void openHelp();
  void openExchange();

  int numberOfRows(TableView& table, int section) override;
  TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override;

 private:
  void startCountUp();
  void tick();

  CreditsScreenServices services_;
  std::shared_ptr<QKLCreditHistoryViewModel> viewModel_;
  QPointer<TableView> table_;
  QPointer<QWidget> header_;
  QPointer<Label> totalPoint_;
  QPointer<Button> exchangeBtn_;
  QPointer<QTimer> timer_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_QKLCREDITHISTORYCONTROLLER_H_
