#ifndef QKL_WEB_QKLJSBRIDGEHANDLERS_H_
#define QKL_WEB_QKLJSBRIDGEHANDLERS_H_

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "web/PaymentApps.h"
#include "web/WebEnvironment.h"

namespace qkl {

class NotificationCenter;

// What the handlers need of the browser that hosts the page.
class QKLJSBridgeHost {
 public:
  using Answer = std::function<void(const nlohmann::json&)>;
  virtual ~QKLJSBridgeHost() = default;
  virtual void setNavigationButtonsHidden(bool hidden) = 0;
  virtual void setNavigationBarTitle(const std::string& title) = 0;
  // Starts an image selection whose result goes to `answer` (once, or never when replaced).
  virtual void selectLocalImage(Answer answer) = 0;
  // True when an enclosing article screen opened its comments.
  virtual bool showNewsComment() = 0;
  // Calls the page's handler `name` with `data`.
  virtual void callPageHandler(const std::string& name, const nlohmann::json& data) = 0;
};

// The handlers that pages call on the bridge, version "1.3", with their answers. Handlers that
// hand out the session (the user, the token) or start payments answer only pages loaded over
// https from an allowed host; other pages get the handler's failure answer.
// Main thread only.
class QKLJSBridgeHandlers {
 public:
  using Answer = QKLJSBridgeHost::Answer;

  QKLJSBridgeHandlers(std::shared_ptr<WebEnvironment> environment, std::shared_ptr<PaymentApps> payments,
                      NotificationCenter& notifications, std::string returnScheme);

  // The handler names, in the order they are registered.
  static const std::vector<std::string>& handlerNames();

  // Runs handler `name` for the page at `pageUrl` with its `data` (null when absent). Every
  // call is answered through `answer` exactly once, except "selectLocalImage", which answers
  // when the selection ends. False, with nothing answered, for an unknown name.
  bool call(QKLJSBridgeHost& host, const std::string& name, const nlohmann::json& data, const std::string& pageUrl,
            const Answer& answer);

  // A WeChat payment response (the "WXPayReturn" notification): calls the page handler
  // "wxPayResult" when this host handed over the payment being answered; the browsers that did
  // not ask learn nothing. True when it was delivered here.
  bool deliverWXPayResult(int32_t errorCode, const std::optional<std::string>& errorText);

  static nlohmann::json success(nlohmann::json data = "") { return {{"ret", true}, {"data", std::move(data)}}; }
  static nlohmann::json failure() { return {{"ret", false}, {"data", ""}}; }

  // "supportPay": the JSON text of the payment kinds the device can use.
  static std::string supportPayText(bool wxAvailable, bool alipayAvailable);
  // The pairs of an Alipay order text; a later key replaces an earlier one; the value ends at a
  // further "=".
  static std::map<std::string, std::string> parseAlipayOrder(const std::string& order);
  // `text` without one pair of enclosing double quotes, when it has them.
  static std::string unquoted(const std::string& text);

 private:
  nlohmann::json userInfo(const WebClientState& state) const;
  nlohmann::json userToken(const WebClientState& state) const;
  int wxpay(const nlohmann::json& data);
  int alipay(const nlohmann::json& data);

  std::shared_ptr<WebEnvironment> environment_;
  std::shared_ptr<PaymentApps> payments_;
  NotificationCenter& notifications_;
  std::string returnScheme_;
  std::weak_ptr<QKLJSBridgeHost> self_;
  // The handlers of the page whose WeChat payment was handed over last (one payment app, one
  // payment at a time), process-wide.
  static QKLJSBridgeHandlers*& wxPayAsker();

 public:
  ~QKLJSBridgeHandlers();
  // The host these handlers serve, held weakly: payment results reach its page only while it
  // lives. REQUIRES: set before a payment handler runs.
  void setHost(std::weak_ptr<QKLJSBridgeHost> host) { self_ = std::move(host); }
  // The notification that carries a WeChat payment response: user info "errCode" (int32_t) and
  // "errStr" (std::string, absent when WeChat gave none).
  static constexpr const char* kWXPayReturn = "WXPayReturn";
};

}  // namespace qkl

#endif  // QKL_WEB_QKLJSBRIDGEHANDLERS_H_
