#ifndef QKL_WEB_PAYMENTAPPS_H_
#define QKL_WEB_PAYMENTAPPS_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace qkl {

// A payment request as the WeChat app takes it.
struct WXPayRequest {
  std::string appId;
  std::string partnerId;
  std::string prepayId;
  std::string nonceStr;
  uint32_t timeStamp = 0;
  std::string package = "Sign=WXPay";
  std::string sign;
};

// The two payment apps the pages can pay through. Neither exists on Linux: the Linux
// implementation reports them absent and hands nothing over; tests script them.
// Main thread only.
class PaymentApps {
 public:
  using AlipayCallback = std::function<void(const std::map<std::string, std::string>& result)>;

  virtual ~PaymentApps() = default;

  // The WeChat app is installed and supports the open interface.
  virtual bool isWXAppInstalledAndSupported() = 0;
  // Hands `request` to WeChat; false when it was not handed over. The answer comes later as a
  // "WXPayReturn" notification.
  virtual bool sendWXPayRequest(const WXPayRequest& request) = 0;
  // Hands the order to Alipay; false when it was not handed over (the callback is then never
  // called).
  virtual bool payAlipayOrder(const std::string& order, const std::string& scheme, AlipayCallback callback) = 0;
};

// Linux: no payment app; every hand-over is refused.
class LinuxPaymentApps final : public PaymentApps {
 public:
  bool isWXAppInstalledAndSupported() override { return false; }
  bool sendWXPayRequest(const WXPayRequest&) override { return false; }
  bool payAlipayOrder(const std::string&, const std::string&, AlipayCallback) override { return false; }
};

}  // namespace qkl

#endif  // QKL_WEB_PAYMENTAPPS_H_
