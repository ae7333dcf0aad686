#include "credits/CreditExchangeViewModel.h"

#include "foundation/Error.h"
#include "foundation/ErrorReason.h"
#include "protocol/config/ConfigTypes.h"

namespace qkl {

CreditExchangeViewModel::CreditExchangeViewModel(CreditsServices services) : services_(std::move(services)) {}

CreditExchangeViewModel::~CreditExchangeViewModel() { *alive_ = false; }

bool CreditExchangeViewModel::canExchange(int64_t points) const {
  // points > kAmount x scale, without forming a product that may not fit.
  return scale_ > 0 && points > 0 && scale_ <= (points - 1) / kAmount;
}

Signal<bool> CreditExchangeViewModel::fetchExchangeRate() {
  std::weak_ptr<bool> alive = alive_;
  return services_.send(std::make_shared<QKLExchangeScaleReq>())
      .flattenMap([this, alive](const std::shared_ptr<ProtocolStruct>& value) {
        auto reply = std::dynamic_pointer_cast<QKLExchangeScaleRsp>(value);
        if (alive.expired()) return Signal<bool>::empty();
        if (!reply || reply->scale() <= 0) {
          scale_ = 0;
          return Signal<bool>::error(errorWithCode(-1, std::string("兑换比例有误")));
        }
        scale_ = reply->scale();
        return Signal<bool>::empty();
      });
}

Signal<bool> CreditExchangeViewModel::exchangeRMB(int64_t money) {
  std::weak_ptr<bool> alive = alive_;
  return Signal<bool>::create([this, alive, money](const Subscriber<bool>& subscriber) {
    if (alive.expired() || exchanging_) {
      subscriber.sendError(errorWithCode(kRefused, std::string(kRefusedText)));
      return Disposable();
    }
    exchanging_ = true;
    auto request = std::make_shared<QKLExchangeUserCreditReq>();
    request->setMoney(money);
    auto finish = [this, alive] {
      if (!alive.expired()) exchanging_ = false;
    };
    Disposable running = services_.send(request).subscribe(
        [finish, subscriber](const std::shared_ptr<ProtocolStruct>& value) {
          auto reply = std::dynamic_pointer_cast<QKLExchangeUserCreditRsp>(value);
          finish();
          if (reply && reply->state()) {
            subscriber.sendCompleted();
          } else {
            subscriber.sendError(errorWithCode(kRefused, std::string(kRefusedText)));
          }
        },
        [finish, subscriber](const Error& error) {
          finish();
          subscriber.sendError(error);
        },
        [finish, subscriber] {
          // A reply without a body: the exchange cannot be taken as made.
          finish();
          subscriber.sendError(errorWithCode(kRefused, std::string(kRefusedText)));
        });
    return Disposable([running, finish]() mutable {
      running.dispose();
      finish();
    });
  });
}

}  // namespace qkl
