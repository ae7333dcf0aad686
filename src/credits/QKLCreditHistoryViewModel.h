#ifndef QKL_CREDITS_QKLCREDITHISTORYVIEWMODEL_H_
#define QKL_CREDITS_QKLCREDITHISTORYVIEWMODEL_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ReactiveViewModel.h"
#include "credits/CreditsServices.h"
#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "foundation/Property.h"
#include "foundation/Signal.h"

class QKLCommonPageContext;
class QKLCreditOperation;

namespace qkl {

// The user's credit operations page by page, with the total and whether the service offers its
// exchange site. Loads the first page when it becomes active and has not loaded since the screen
// last asked (didLoaded), the next page on each load-more trigger and the first again on each
// refresh trigger (each trigger signal may first send none, which is ignored).
//
// Each page keeps the mode and the cursor it started with: a page sent without a cursor is a
// first page (it replaces the rows and takes the total, exchange flag and site), one with a
// cursor appends. A refresh cancels a load under way; a load-more while a load runs is dropped.
// history and hasMore are assigned on every page that arrives (equal values too), error on every
// failure; a failure changes neither rows nor cursor, so the same page can be asked again.
// Main thread only.
class QKLCreditHistoryViewModel : public ReactiveViewModel {
 public:
  using History = std::vector<std::shared_ptr<QKLCreditOperation>>;
  using Trigger = Signal<std::optional<std::string>>;

  QKLCreditHistoryViewModel(CreditsServices services, Trigger infiniteScrollingSignal, Trigger refreshControlSingal);
  ~QKLCreditHistoryViewModel() override;

  // On subscription asks one page (the next when loadMore is set and a cursor is known, else the
  // first); completes without a value once the reply is applied, or fails with the error.
  Signal<bool> fetchCreditHistory();

  const Property<std::optional<History>>& history() const { return history_; }
  const Property<std::optional<bool>>& hasMore() const { return hasMore_; }
  const Property<std::optional<Error>>& error() const { return error_; }
  const std::shared_ptr<QKLCommonPageContext>& context() const { return context_; }
  int64_t totaldPoint() const { return totaldPoint_; }
  bool enableExchange() const { return enableExchange_; }
  const std::string& exchangeSiteUrl() const { return exchangeSiteUrl_; }
  bool loadMore() const { return loadMore_; }
  void setLoadMore(bool value) { loadMore_ = value; }
  bool didLoaded() const { return didLoaded_; }
  void setDidLoaded(bool value) { didLoaded_ = value; }
  bool isLoading() const { return static_cast<bool>(load_); }

  // A row's credits: "+N" when earned, "-N" when spent, "0" for none.
  static std::string pointText(int64_t nCredits);
  static bool isEarned(int64_t nCredits) { return nCredits > 0; }
  // One tick of the total's count-up from `shown` toward `target`: the next value to show, or
  // none when the count has ended (the target is then shown exactly).
  static std::optional<int64_t> countUpStep(int64_t shown, int64_t target);

 private:
  struct Load;
  void run();

  const CreditsServices services_;
  Property<std::optional<History>> history_{std::nullopt};
  Property<std::optional<bool>> hasMore_{std::nullopt};
  Property<std::optional<Error>> error_{std::nullopt};
  std::shared_ptr<QKLCommonPageContext> context_;
  int64_t totaldPoint_ = 0;
  bool enableExchange_ = false;
  std::string exchangeSiteUrl_;
  bool loadMore_ = false;
  bool didLoaded_ = false;
  std::shared_ptr<Load> load_;
  ScopedDisposable triggers_;
  ScopedDisposable runs_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qkl

#endif  // QKL_CREDITS_QKLCREDITHISTORYVIEWMODEL_H_
