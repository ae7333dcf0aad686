/*
 * Turns the "AppConfig" dictionary into a struct of optional values in one pass during
 * construction, after which nothing changes. The static accessors reach that struct through
 * sharedManager(), which looks up the running instance, while fromMainBundle() builds a manager
 * from the main bundle's dictionary. The push access ids are stored as texts like the rest and
 * converted to 32 bits each time their accessors are called.
 */
#include "config/QKLConfigManager.h"

#include "foundation/RunningInstance.h"

#include <cctype>
#include <cstdint>
#include <limits>

#include "platform/Bundle.h"

namespace {

using nlohmann::json;

std::optional<std::string> text(const json& config, const char* key) {
  auto it = config.find(key);
  if (it == config.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  // dump() writes an integer as bare digits, so 12345 becomes "12345". Fractions and booleans fall
  // through to none.
  if (it->is_number_integer() || it->is_number_unsigned()) return it->dump();
  return std::nullopt;
}

std::optional<std::vector<std::string>> textList(const json& config, const char* key) {
  auto it = config.find(key);
  if (it == config.end() || !it->is_array()) return std::nullopt;
  std::vector<std::string> list;
  for (const json& item : *it) {
    // Entries that are not texts are skipped, so later ones move up. Unlike in text(), numbers are
    // not converted. An array without any text gives an empty list, not none.
    if (item.is_string()) list.push_back(item.get<std::string>());
  }
  return list;
}

QKLConfigManager::Values read(const std::optional<json>& appConfig) {
  QKLConfigManager::Values v;
  if (!appConfig || !appConfig->is_object()) return v;
  const json& c = *appConfig;
  // Key lookup is case-sensitive and several keys differ from their field names in case, as
  // "Appkey" does from AppKey. A key respelled to match its field would silently read as none.
  v.AppKey = text(c, "Appkey");
  v.appId = text(c, "Appid");
  v.AppleID = text(c, "AppleID");
  v.UMappKey = text(c, "UMappKey");
  v.UMappId = text(c, "UMappid");
  v.UMWXAppSecret = text(c, "UMWXAppSecret");
  v.UMWXAppId = text(c, "UMWXAppId");
  v.UMQQAppKey = text(c, "UMQQAppKey");
  v.UMQQAppId = text(c, "UMQQAppId");
  v.EMappKey_production = text(c, "EMappkey_production");
  v.EMappKey_development = text(c, "EMappkey_development");
  v.XGstartapp_appStore = text(c, "XGstartapp_appStore");
  v.XGappkey_appStore = text(c, "XGappkey_appStore");
  v.XGstartapp_enterprise = text(c, "XGstartapp_enterprise");
  v.XGappkey_enterprise = text(c, "XGappkey_enterprise");
  v.appName = text(c, "AppName");
  v.About = text(c, "About");
  v.WeChat_publicNo = text(c, "WeChat_publicNo");
  v.QQGroup = text(c, "QQGroup");
  v.ServiceTel = text(c, "ServiceTel");
  v.Share_title = text(c, "Share_title");
  v.Share_subtitle = text(c, "Share_subtitle");
  v.Share_ImageLogo = text(c, "Share_ImageLogo");
  v.jumpUrl = text(c, "JumpUrl");
  v.appId_sdk = text(c, "appId_sdk");
  v.appKey_sdk = text(c, "appKey_sdk");
  v.wxParnterID = text(c, "wxParnterID");
  v.aliParnter = text(c, "aliParnter");
  v.domain = text(c, "domain");
  v.zorvan_tel = text(c, "zorvan_tel");
  v.ServiceTime = text(c, "ServiceTime");
  v.GuidePageArray = textList(c, "GuidePageArray");
  v.tab1 = text(c, "tab1");
  v.tab3 = text(c, "tab3");
  v.CreditHelpUrl = text(c, "CreditHelpUrl");
  v.messageBodyKey = text(c, "MessageBodyKey");
  v.imPassword = text(c, "IMPassword");
  v.PushServer = text(c, "PushServer");
  v.FeedbackServer = text(c, "FeedbackServer");
  v.FeedbackPollSeconds = text(c, "FeedbackPollSeconds");
  return v;
}

}  // namespace

QKLConfigManager::QKLConfigManager(const std::optional<json>& appConfig) : values_(read(appConfig)) {}

const QKLConfigManager& QKLConfigManager::sharedManager() {
  return qkl::RunningInstance<QKLConfigManager>::get("QKLConfigManager::sharedManager");
}

std::unique_ptr<QKLConfigManager> QKLConfigManager::fromMainBundle() {
  const json* config = qkl::Bundle::mainBundle()->objectForInfoDictionaryKey("AppConfig");
  // The dictionary is copied into the optional, so the manager keeps no pointer into the bundle.
  return std::make_unique<QKLConfigManager>(config ? std::optional<json>(*config) : std::nullopt);
}

uint32_t QKLConfigManager::accessIdFromText(const std::optional<std::string>& text) {
  if (!text) return 0;
  const std::string& s = *text;
  size_t i = 0;
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  // Accumulate the magnitude without overflow, saturating like the platform's reading.
  uint64_t magnitude = 0;
  // The negative side reaches one further than the positive: 2^63 against 2^63 - 1.
  const uint64_t limit = negative ? uint64_t{1} << 63 : uint64_t{std::numeric_limits<int64_t>::max()};
  for (; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])); ++i) {
    const uint64_t digit = static_cast<uint64_t>(s[i] - '0');
    // The division asks whether another digit would pass the limit without computing the
    // overflowing product. For "9223372036854775808" the last digit 8 gives a bound of
    // 922337203685477579, the magnitude so far is 922337203685477580, and the result settles at
    // the limit. Further digits leave it there.
    magnitude = (magnitude > (limit - digit) / 10) ? limit : magnitude * 10 + digit;
  }
  const uint64_t bits = negative ? (~magnitude + 1) : magnitude;  // two's complement of -magnitude
  // Only the low 32 bits survive: "4294967297" gives 1 and "-1" gives 4294967295. This is a wrap,
  // not a second saturation.
  return static_cast<uint32_t>(bits);
}
