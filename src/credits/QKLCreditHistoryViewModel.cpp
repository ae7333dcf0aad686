#include "credits/QKLCreditHistoryViewModel.h"

#include <cstdint>

#include "protocol/common/CommonTypes.h"
#include "protocol/config/ConfigTypes.h"

namespace qkl {
namespace {

Error badReply() { return Error{kAppErrorDomain, -1, "unexpected reply", {}}; }

}  // namespace

struct QKLCreditHistoryViewModel::Load {
  Load(std::shared_ptr<QKLCommonPageContext> context, Subscriber<bool> subscriber)
      : context(std::move(context)), subscriber(std::move(subscriber)) {}
  const std::shared_ptr<QKLCommonPageContext> context;  // none: a first page
  const Subscriber<bool> subscriber;
  Disposable request;
};

QKLCreditHistoryViewModel::QKLCreditHistoryViewModel(CreditsServices services, Trigger infiniteScrollingSignal,
                                                     Trigger refreshControlSingal)
    : services_(std::move(services)) {
  std::weak_ptr<bool> alive = alive_;
  triggers_ += didBecomeActiveSignal().subscribeNext([this, alive](const bool&) {
    if (alive.expired() || didLoaded_) return;
    run();
  });
  triggers_ += infiniteScrollingSignal.subscribeNext([this, alive](const std::optional<std::string>& trigger) {
    if (alive.expired() || !trigger) return;
    loadMore_ = true;
    run();
  });
  triggers_ += refreshControlSingal.subscribeNext([this, alive](const std::optional<std::string>& trigger) {
    if (alive.expired() || !trigger) return;
    loadMore_ = false;
    run();
  });
}

QKLCreditHistoryViewModel::~QKLCreditHistoryViewModel() {
  *alive_ = false;
  if (load_) {
    std::shared_ptr<Load> load = std::move(load_);
    load->request.dispose();
    load->subscriber.sendCompleted();
  }
}

void QKLCreditHistoryViewModel::run() {
  std::weak_ptr<bool> alive = alive_;
  runs_ += fetchCreditHistory().subscribe([](const bool&) {}, [](const Error&) {},
                                          [this, alive] {
                                            if (!alive.expired()) loadMore_ = true;
                                          });
}

Signal<bool> QKLCreditHistoryViewModel::fetchCreditHistory() {
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive](const Subscriber<bool>& subscriber) {
    if (alive.expired()) {
      subscriber.sendCompleted();
      return Disposable();
    }
    const bool more = loadMore_;
    std::shared_ptr<QKLCommonPageContext> context = more ? context_ : nullptr;
    if (load_) {
      // A next page never overtakes a load under way; a first page replaces whatever runs.
      if (more) {
        subscriber.sendCompleted();
        return Disposable();
      }
      std::shared_ptr<Load> old = std::move(load_);
      old->request.dispose();
      old->subscriber.sendCompleted();
    }
    auto load = std::make_shared<Load>(context, subscriber);
    load_ = load;
    auto request = std::make_shared<QKLGetUserCreditOperationListReq>();
    if (context) request->setContext(context);
    std::weak_ptr<Load> weakLoad = load;
    auto fail = [this, alive, weakLoad](const Error& error) {
      auto load = weakLoad.lock();
      if (alive.expired() || !load || load_ != load) return;
      load_.reset();
      error_.setValue(error);
      load->subscriber.sendError(error);
    };
    load->request = services_.send(request).subscribe(
        [this, alive, weakLoad](const std::shared_ptr<ProtocolStruct>& value) {
          auto load = weakLoad.lock();
          auto reply = std::dynamic_pointer_cast<QKLGetUserCreditOperationListRsp>(value);
          if (alive.expired() || !load || load_ != load || !reply) return;
          load_.reset();
          if (!load->context) {
            enableExchange_ = reply->enableExchange();
            exchangeSiteUrl_ = reply->exchangeSiteUrl().value_or("");
            totaldPoint_ = reply->totalCredit();
          }
          History rows;
          if (load->context && history_.value()) rows = *history_.value();
          if (reply->operations()) {
            for (const auto& operation : *reply->operations()) {
              if (operation) rows.push_back(operation);
            }
          }
          context_ = reply->context();
          history_.setValue(std::move(rows));
          hasMore_.setValue(reply->hasMore());
          load->subscriber.sendCompleted();
        },
        fail,
        [fail] { fail(badReply()); });
    return Disposable([this, alive, weakLoad] {
      auto load = weakLoad.lock();
      if (alive.expired() || !load || load_ != load) return;
      load_.reset();
      load->request.dispose();
    });
  });
}

std::string QKLCreditHistoryViewModel::pointText(int64_t nCredits) {
  if (nCredits == 0) return "0";
  if (nCredits > 0) return "+" + std::to_string(nCredits);
  // The magnitude of the most negative value does not fit its own type.
  const uint64_t magnitude = static_cast<uint64_t>(-(nCredits + 1)) + 1;
  return "-" + std::to_string(magnitude);
}

std::optional<int64_t> QKLCreditHistoryViewModel::countUpStep(int64_t shown, int64_t target) {
  if (shown >= target) return std::nullopt;
  const int64_t step = target / 10 + 1;
  // A step may pass the total by less than a tenth of it; the next tick shows the total.
  if (shown > INT64_MAX - step) return target;
  return shown + step;
}

}  // namespace qkl
