/*
 * Answers the calls that web pages make on the bridge. call() picks a branch by handler name,
 * reads the client state or settings afresh from the environment, and replies through the given
 * answer or passes the work to the host, the payment apps or the notification center. Session
 * data, payments and purchase notices depend on the page address being trusted. Payment results
 * come back later by two routes: WeChat's through deliverWXPayResult(), matched by the
 * process-wide asker pointer, and Alipay's through the callback given at hand-over. Both end in a
 * page handler called on the weakly held host.
 */
#include "web/QKLJSBridgeHandlers.h"

#include <charconv>
#include <cstdlib>
#include <sstream>

#include "foundation/NotificationCenter.h"

namespace qkl {
namespace {

// Non-object data, a missing key and a value of another type all read as empty, so callers cannot
// tell these cases apart.
std::string stringOf(const nlohmann::json& data, const char* key) {
  if (!data.is_object()) return {};
  const auto found = data.find(key);
  return found != data.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// A number or a numeric text; anything else reads 0.
int64_t integerOf(const nlohmann::json& data, const char* key) {
  if (!data.is_object()) return 0;
  const auto found = data.find(key);
  if (found == data.end()) return 0;
  // Integers are tested before other numbers because is_number() accepts them too, and a detour
  // through double would lose digits above 2^53.
  if (found->is_number_integer()) return found->get<int64_t>();
  if (found->is_number()) return static_cast<int64_t>(found->get<double>());
  if (found->is_string()) {
    const std::string text = found->get<std::string>();
    int64_t value = 0;
    // from_chars skips no leading space and accepts no plus sign, so " 12" reads 0, as does a
    // number too large for 64 bits.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() ? value : 0;
  }
  return 0;
}

}  // namespace

QKLJSBridgeHandlers::QKLJSBridgeHandlers(std::shared_ptr<WebEnvironment> environment,
                                         std::shared_ptr<PaymentApps> payments, NotificationCenter& notifications,
                                         std::string returnScheme)
    : environment_(std::move(environment)),
      payments_(std::move(payments)),
      notifications_(notifications),
      returnScheme_(std::move(returnScheme)) {}

QKLJSBridgeHandlers::~QKLJSBridgeHandlers() {
  // The asker is a raw pointer, so it must be cleared here or a later payment would leave it
  // dangling. Another object's claim is left alone.
  if (wxPayAsker() == this) wxPayAsker() = nullptr;
}

// Returns a reference to the static pointer, so the same function serves to read, set and clear
// the asker.
QKLJSBridgeHandlers*& QKLJSBridgeHandlers::wxPayAsker() {
  static QKLJSBridgeHandlers* asker = nullptr;
  return asker;
}

// Each name here has a branch in call(); a name added only here would make call() return false.
const std::vector<std::string>& QKLJSBridgeHandlers::handlerNames() {
  static const std::vector<std::string> names = {
      "getQUA",   "getUserInfo", "getUserToken", "setNavigationButtonsHidden", "setNavigationBarTitle",
      "getJSBridgeVersion", "selectLocalImage", "wxpay", "alipay", "supportPay", "serviceBuySuccess",
      "showNewsComment"};
  return names;
}

bool QKLJSBridgeHandlers::call(QKLJSBridgeHost& host, const std::string& name, const nlohmann::json& data,
                               const std::string& pageUrl, const Answer& answer) {
  if (name == "getQUA") {
    answer(success({{"QUA", environment_->state().qua}}));
  } else if (name == "getUserInfo" || name == "getUserToken") {
    // The session belongs to the service's own pages: any other page, or one that is not
    // signed in, learns nothing.
    const WebClientState state = environment_->state();
    // The check and the reply use the same copy of the state, so a sign-out in between cannot
    // empty the user that userInfo() and userToken() dereference.
    if (!environment_->isTrustedPage(pageUrl) || !state.user) {
      answer(failure());
    } else {
      answer(success(name == "getUserInfo" ? userInfo(state) : userToken(state)));
    }
  } else if (name == "setNavigationButtonsHidden") {
    // Only the JSON value true hides the buttons; the text "true", the number 1 or a missing key
    // shows them.
    const bool hidden = data.is_object() && data.contains("hidden") && data["hidden"].is_boolean() &&
                        data["hidden"].get<bool>();
    host.setNavigationButtonsHidden(hidden);
    answer(success());
  } else if (name == "setNavigationBarTitle") {
    host.setNavigationBarTitle(stringOf(data, "title"));
    answer(success());
  } else if (name == "getJSBridgeVersion") {
    answer(success({{"version", "1.3"}}));
  } else if (name == "selectLocalImage") {
    host.selectLocalImage(answer);
  } else if (name == "wxpay") {
    // An untrusted page gets 0 before its order is looked at. Both payment handlers answer with a
    // bare 1 or 0, not with the success() or failure() object.
    const int handed = environment_->isTrustedPage(pageUrl) ? wxpay(data) : 0;
    // The asker changes only after a successful hand-over, so a refused order does not take the
    // result away from a payment still under way.
    if (handed == 1) wxPayAsker() = this;
    answer(handed);
  } else if (name == "alipay") {
    answer(environment_->isTrustedPage(pageUrl) ? alipay(data) : 0);
  } else if (name == "supportPay") {
    answer(supportPayText(payments_->isWXAppInstalledAndSupported(), false));
  } else if (name == "serviceBuySuccess") {
    const std::string type = stringOf(data, "ServiceType");
    // The answer below is the same whether or not a notification was posted.
    if (environment_->isTrustedPage(pageUrl) && !type.empty()) {
      if (type == "BASE") {
        notifications_.post("BaseServiceBuySuccess");
      } else {
        notifications_.post("ServiceBuySuccessNotification", {{"ServiceType", type}});
      }
    }
    answer(success());
  } else if (name == "showNewsComment") {
    answer(host.showNewsComment());
  } else {
    // Nothing has been answered at this point, which leaves the caller free to send its own reply
    // for an unknown name.
    return false;
  }
  return true;
}

// Requires state.user to be set; call() checks this first.
nlohmann::json QKLJSBridgeHandlers::userInfo(const WebClientState& state) const {
  const WebUser& user = *state.user;
  return {{"userId", user.userId},         {"nickName", user.nickName},     {"avatarURL", user.avatarURL},
          {"role", user.role},             {"tag", user.tag.value_or("")},  {"classNames", user.classNames},
          {"schoolId", user.schoolId},     {"schoolName", user.schoolName}};
}

// Also requires state.user. A missing token is sent as empty text, so the key is present in every
// reply.
nlohmann::json QKLJSBridgeHandlers::userToken(const WebClientState& state) const {
  const WebUser& user = *state.user;
  return {{"userId", user.userId},          {"token", state.token.value_or("")}, {"appId", state.appId},
          {"appKey", state.appKey},         {"accountName", user.accountName},   {"accountId", user.accountId},
          {"versionCode", state.versionCode}, {"buildNum", state.buildNum}};
}

std::string QKLJSBridgeHandlers::supportPayText(bool wxAvailable, bool alipayAvailable) {
  std::string text = "[";
  if (wxAvailable) text += "\"wxpay\"";
  // The comma depends on the first entry: both kinds give ["wxpay","alipay"], Alipay alone gives
  // ["alipay"], and neither gives [].
  if (alipayAvailable) text += std::string(wxAvailable ? "," : "") + "\"alipay\"";
  return text + "]";
}

int QKLJSBridgeHandlers::wxpay(const nlohmann::json& data) {
  if (!data.is_object()) return 0;
  const WebSettings config = environment_->settings();
  // Both merchant ids must be configured before they are dereferenced below; without either one,
  // every order is refused.
  if (!config.wxAppId || !config.wxPartnerId) return 0;
  if (stringOf(data, "appid") != *config.wxAppId || stringOf(data, "partnerid") != *config.wxPartnerId) return 0;
  WXPayRequest request;
  request.appId = *config.wxAppId;
  request.partnerId = *config.wxPartnerId;
  request.nonceStr = stringOf(data, "noncestr");
  request.prepayId = stringOf(data, "prepayid");
  request.sign = stringOf(data, "sign");
  request.timeStamp = static_cast<uint32_t>(integerOf(data, "timestamp"));
  return payments_->sendWXPayRequest(request) ? 1 : 0;
}

bool QKLJSBridgeHandlers::deliverWXPayResult(int32_t errorCode, const std::optional<std::string>& errorText) {
  if (wxPayAsker() != this) return false;
  // The claim is dropped before the host is looked up, so one response uses it up even if the
  // browser has gone, and a second response finds no asker.
  wxPayAsker() = nullptr;
  auto host = self_.lock();
  if (!host) return false;
  host->callPageHandler("wxPayResult", {{"retCode", errorCode}, {"retMsg", errorText.value_or("")}});
  return true;
}

std::string QKLJSBridgeHandlers::unquoted(const std::string& text) {
  // The size check keeps a lone quote character, which is both front and back, from being taken
  // for a pair.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"') return text.substr(1, text.size() - 2);
  return text;
}

std::map<std::string, std::string> QKLJSBridgeHandlers::parseAlipayOrder(const std::string& order) {
  std::map<std::string, std::string> pairs;
  std::stringstream parts(order);
  std::string part;
  while (std::getline(parts, part, '&')) {
    const auto equals = part.find('=');
    if (equals == std::string::npos) continue;
    const auto further = part.find('=', equals + 1);
    // For "a=b=c" equals is 1 and further is 3, so the value has length 3 - 1 - 1 = 1 and reads
    // "b". Quotes stay in the value, and a part without "=" was skipped above.
    pairs[part.substr(0, equals)] =
        part.substr(equals + 1, further == std::string::npos ? std::string::npos : further - equals - 1);
  }
  return pairs;
}

int QKLJSBridgeHandlers::alipay(const nlohmann::json& data) {
  if (!data.is_object() || !data.contains("order_string") || !data["order_string"].is_string()) return 0;
  const std::string order = data["order_string"].get<std::string>();
  const auto partner = environment_->settings().aliPartner;
  const auto pairs = parseAlipayOrder(order);
  const auto found = pairs.find("partner");
  // Quotes are stripped on both sides, so an order with partner="123" matches a configured 123.
  // The parsed pairs serve this check only; the order text is handed over unchanged.
  if (!partner || found == pairs.end() || unquoted(found->second) != unquoted(*partner)) return 0;
  // The callback captures the weak host instead of this, because it may run after these handlers
  // are destroyed.
  std::weak_ptr<QKLJSBridgeHost> weakHost = self_;
  const bool handed = payments_->payAlipayOrder(order, returnScheme_, [weakHost](const auto& result) {
    auto host = weakHost.lock();
    if (!host) return;
    nlohmann::json retCode = 9000;
    if (const auto status = result.find("resultStatus"); status != result.end()) retCode = status->second;
    const auto memo = result.find("memo");
    host->callPageHandler("aliPayResult",
                          {{"retCode", retCode}, {"retMsg", memo == result.end() ? std::string() : memo->second}});
  });
  return handed ? 1 : 0;
}

}  // namespace qkl
