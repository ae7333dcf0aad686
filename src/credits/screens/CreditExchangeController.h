#ifndef QKL_CREDITS_SCREENS_CREDITEXCHANGECONTROLLER_H_
#define QKL_CREDITS_SCREENS_CREDITEXCHANGECONTROLLER_H_

#include <cstdint>
#include <memory>

#include <QPointer>

#include "credits/CreditExchangeViewModel.h"
#include "credits/screens/CreditsScreenServices.h"
#include "foundation/Disposable.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/View.h"
#include "ui/ViewController.h"

namespace qkl {


// Turns the user's credits into a mobile-data subsidy: the points, three amounts to choose, and
// the exchange button, enabled while the points buy more than 50 yuan at the rate fetched on each
// appearance. An exchange asks for 50 yuan; the button stays disabled while it runs. The opener
// hands over the points (setCreditPoint) before the view loads. Main thread only.
class CreditExchangeController : public ViewController {
 public:
  static constexpr const char* kSuccess = "兑换成功";

  explicit CreditExchangeController(CreditsScreenServices services);
  ~CreditExchangeController() override;

  void setCreditPoint(int64_t points) { creditPoint_ = points; }
  int64_t creditPoint() const { return creditPoint_; }

  void loadView() override;
  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;

  // Selects the tapped amount button and deselects the others.
  void updateExchange(Button* sender);
  // The exchange button's action.
  void exchangeTapped();

  Button* exchange50() const { return exchange50_; }
  Button* exchange100() const { return exchange100_; }
  Button* exchange200() const { return exchange200_; }
  Button* exchange() const { return exchange_; }
  Label* exchangeInfo() const { return exchangeInfo_; }
  Label* totalPoint() const { return totalPoint_; }
  const std::shared_ptr<CreditExchangeViewModel>& viewModel() const { return viewModel_; }

 private:
  void layout();

  CreditsScreenServices services_;
  int64_t creditPoint_ = 0;
  std::shared_ptr<CreditExchangeViewModel> viewModel_;
  QPointer<View> root_;
  QPointer<Button> exchange50_;
  QPointer<Button> exchange100_;
  QPointer<Button> exchange200_;
  QPointer<Button> exchange_;
  QPointer<Label> exchangeInfo_;
  QPointer<Label> totalPoint_;
  ScopedDisposable following_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_SCREENS_CREDITEXCHANGECONTROLLER_H_
