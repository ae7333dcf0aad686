#ifndef QKL_CREDITS_CREDITEXCHANGEVIEWMODEL_H_
#define QKL_CREDITS_CREDITEXCHANGEVIEWMODEL_H_

#include <cstdint>
#include <memory>

#include "common/ReactiveViewModel.h"
#include "credits/CreditsServices.h"
#include "foundation/Signal.h"

namespace qkl {

// Turns credits into a mobile-data subsidy in yuan: the rate (credits per yuan) from the service
// and the exchange of kAmount yuan. The sums stay in whole credits: an exchange is possible while
// the points exceed kAmount x scale, and a success costs exactly that many. A rate of 0 or less
// is an error and allows no exchange. One exchange at a time.
// Main thread only.
class CreditExchangeViewModel : public ReactiveViewModel {
 public:
  static constexpr int64_t kAmount = 50;
  static constexpr int64_t kRefused = -3;
  static constexpr const char* kRefusedText = "兑换失败!";

  explicit CreditExchangeViewModel(CreditsServices services);
  ~CreditExchangeViewModel() override;

  // Asks the rate; completes without a value once it is kept, fails with the request's error or,
  // for a rate of 0 or less, with an error of its own (the rate is then forgotten).
  Signal<bool> fetchExchangeRate();
  // Exchanges `money` yuan; completes when the service made the exchange, fails with kRefused
  // ("兑换失败!") when it says it did not, or with the request's error. A second call while one
  // runs fails at once without a request.
  Signal<bool> exchangeRMB(int64_t money);

  // Credits per yuan; 0 until a rate arrived.
  int64_t scale() const { return scale_; }
  // Yuan per credit; 0 until a rate arrived.
  double exchangeRateP2CNY() const { return scale_ > 0 ? 1.0 / static_cast<double>(scale_) : 0; }
  bool isExchanging() const { return exchanging_; }
  // Whether `points` buy more than kAmount yuan at the rate known.
  bool canExchange(int64_t points) const;
  // The points left after one exchange of kAmount yuan.
  int64_t pointsAfterExchange(int64_t points) const { return points - kAmount * scale_; }

 private:
  const CreditsServices services_;
  int64_t scale_ = 0;
  bool exchanging_ = false;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_CREDITEXCHANGEVIEWMODEL_H_
