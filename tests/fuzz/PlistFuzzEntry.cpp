/*
 * Loads arbitrary bytes as a bundle's property list and hands its "AppConfig" entry, whatever its
 * type, to both configuration readers.
 */
#include <optional>
#include <string_view>

#include "config/QKLConfigManager.h"
#include "fuzz/FuzzEntries.h"
#include "platform/Bundle.h"
#include "zavuzuv/ZAVuzuv.h"

namespace qkl::fuzz {

int fuzzInfoPlist(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::optional<Bundle> bundle = Bundle::loadData(bytes, "/nonexistent");
  if (!bundle) return 0;
  if (!bundle->infoDictionary().is_object()) __builtin_trap();
  const nlohmann::json* appConfig = bundle->objectForInfoDictionaryKey("AppConfig");
  // A missing entry stays an empty optional for the manager and becomes an empty object for the
  // account settings.
  std::optional<nlohmann::json> config;
  if (appConfig != nullptr) config = *appConfig;
  QKLConfigManager manager(config);
  (void)QKLConfigManager::accessIdFromText(manager.values().XGstartapp_appStore);
  (void)QKLConfigManager::accessIdFromText(manager.values().XGstartapp_enterprise);
  ZAVuzuv::Config sdkConfig = ZAVuzuv::Config::fromAppConfig(config.value_or(nlohmann::json::object()));
  // Either 1 or 2, so a bundle that loads counts as accepted.
  return 1 + static_cast<int>(sdkConfig.accountBaseUrl.size() % 2);
}

}  // namespace qkl::fuzz
