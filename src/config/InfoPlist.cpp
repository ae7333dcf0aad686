/*
 * Reads the application's identity out of the main bundle's information dictionary and turns the
 * JSON values found there into texts and numbers. Plain text lookups share one helper, for which a
 * value that is not a text counts as missing, and the composed texts are built on top of those
 * lookups. The identity string and the numeric version code are kept beside the bundle they were
 * worked out from, under one mutex. The other methods look their keys up afresh and do not take
 * that mutex.
 */
#include "config/InfoPlist.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/Bundle.h"

namespace {

using nlohmann::json;

std::optional<std::string> infoString(const char* key) {
  const auto bundle = qkl::Bundle::mainBundle();
  // `bundle` stays in a local so that the bundle is held while the pointer obtained from it is
  // read.
  const json* value = bundle->objectForInfoDictionaryKey(key);
  if (!value || !value->is_string()) return std::nullopt;
  return value->get<std::string>();
}

// The platform's integer reading of a text: leading spaces, an optional sign, then digits;
// 0 when there are none; saturated at the int range.
int64_t leadingInt(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int64_t value = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
    // Capping after each digit keeps the next `value * 10` far from 64-bit overflow, however long
    // the text. The cap is one above INT_MAX so that "-2147483648" comes out exact, while
    // "2147483648" is brought down to 2147483647 by the final clamp.
    value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t{INT_MAX} + 1);
  }
  value = negative ? -value : value;
  return std::clamp<int64_t>(value, INT_MIN, INT_MAX);
}

// What is worked out once per bundle: the process has one, tests install others.
struct Kept {
  // Owning the bundle, not just noting its address, means a later bundle cannot appear at the same
  // address and be taken for this one.
  std::shared_ptr<const qkl::Bundle> bundle;
  std::optional<std::string> qua;
  // 0 stands for "not worked out yet", so a version that really gives 0 is worked out again on
  // each call.
  int64_t versionCode = 0;
};
std::mutex keptMutex;
Kept kept;  // guarded by keptMutex

// The kept values of the current main bundle. REQUIRES: keptMutex held.
Kept& keptForMainBundle() {
  auto bundle = qkl::Bundle::mainBundle();
  // Both values are dropped together when the bundle changes, so neither outlives the bundle it
  // describes.
  if (kept.bundle != bundle) kept = Kept{std::move(bundle), std::nullopt, 0};
  return kept;
}

}  // namespace

std::optional<std::string> InfoPlist::channel() { return infoString("Channel"); }

std::string InfoPlist::mainVersion() { return infoString("CFBundleShortVersionString").value_or(""); }

std::string InfoPlist::buildVersion() { return infoString("CFBundleVersion").value_or(""); }

std::string InfoPlist::fullVersion() { return mainVersion() + "." + buildVersion(); }

std::string InfoPlist::appName() { return infoString("CFBundleName").value_or(""); }

std::optional<std::string> InfoPlist::urlScheme() {
  const auto bundle = qkl::Bundle::mainBundle();
  const std::string identifier = infoString("CFBundleIdentifier").value_or("");
  const json* types = bundle->objectForInfoDictionaryKey("CFBundleURLTypes");
  if (identifier.empty() || !types || !types->is_array()) return std::nullopt;

  for (const json& entry : *types) {
    if (!entry.is_object()) continue;
    auto name = entry.find("CFBundleURLName");
    if (name == entry.end() || !name->is_string()) continue;
    // With identifier "org.demo.app", an entry named "org.demo" matches and one named
    // "org.demo.app.share" does not.
    const std::string prefix = name->get<std::string>();
    // An empty name is no prefix of anything, as the platform's prefix test has it.
    if (prefix.empty() || !identifier.starts_with(prefix)) continue;
    auto schemes = entry.find("CFBundleURLSchemes");
    if (schemes == entry.end() || !schemes->is_array() || schemes->empty()) continue;
    // Only the last scheme is looked at; if it is not a text, the search goes on with the next
    // entry instead of trying earlier schemes.
    if (!schemes->back().is_string()) continue;
    std::string scheme = schemes->back().get<std::string>();
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme;
  }
  return std::nullopt;
}

std::string InfoPlist::qua() {
  // The lock is held while the lookups below run. They must never take keptMutex themselves, since
  // std::mutex is not recursive.
  std::lock_guard lock(keptMutex);
  Kept& values = keptForMainBundle();
  if (!values.qua) {
    values.qua = urlScheme().value_or("") + "_IOS" + "_" + fullVersion() + "_" + channel().value_or("");
  }
  return *values.qua;
}

int64_t InfoPlist::dbVersion() {
  const auto bundle = qkl::Bundle::mainBundle();
  const json* value = bundle->objectForInfoDictionaryKey("DatabaseVersion");
  if (!value) return -1;
  if (value->is_number_integer()) return value->get<int64_t>();
  // The cast drops the fraction, so 7.9 reads as 7.
  if (value->is_number_float()) return static_cast<int64_t>(value->get<double>());
  if (value->is_boolean()) return value->get<bool>() ? 1 : 0;
  // A text without leading digits gives 0 here, not the -1 of a missing key.
  if (value->is_string()) return leadingInt(value->get<std::string>());
  return -1;
}

int64_t InfoPlist::versionCodeFor(const std::string& mainVersion) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = mainVersion.find('.', start);
    // Empty parts are kept and later read as 0, so "3..1" still has three parts and the 3 keeps
    // its place.
    parts.push_back(mainVersion.substr(start, dot == std::string::npos ? dot : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  uint64_t code = 0;
  for (size_t k = 0; k < parts.size() && k < 8; ++k) {
    // `k` counts from the last part. The clamp keeps each part within its eight bits, so the
    // shifted parts never overlap: "10.200.5" gives 5, then 153 << 8, then 10 << 16, together
    // 0x0A9905.
    const int64_t part = std::clamp<int64_t>(leadingInt(parts[parts.size() - 1 - k]), 0, 153);
    code |= static_cast<uint64_t>(part) << (8 * k);
  }
  return static_cast<int64_t>(code);
}

int64_t InfoPlist::versionCode() {
  std::lock_guard lock(keptMutex);
  Kept& values = keptForMainBundle();
  if (values.versionCode == 0) values.versionCode = versionCodeFor(mainVersion());
  return values.versionCode;
}

std::optional<nlohmann::json> InfoPlist::appConfig() {
  const auto bundle = qkl::Bundle::mainBundle();
  const json* value = bundle->objectForInfoDictionaryKey("AppConfig");
  if (!value || !value->is_object()) return std::nullopt;
  return *value;
}
