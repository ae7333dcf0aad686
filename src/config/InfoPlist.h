#ifndef QKL_CONFIG_INFOPLIST_H_
#define QKL_CONFIG_INFOPLIST_H_

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

// The client's identity as its application bundle states it: channel, versions, the numeric
// version code, its own URL scheme, the identity string "qua" sent to pages and statistics,
// the database version and the configuration dictionary. Every request header takes its client
// part from here.
// Reads qkl::Bundle::mainBundle() on each call, except `qua` and `versionCode`, which are
// worked out once per main bundle (once per process in the app). Thread-safe.
class InfoPlist {
 public:
  // "Channel", the distribution channel; none when absent.
  static std::optional<std::string> channel();

  // "CFBundleShortVersionString" and "CFBundleVersion"; empty when absent.
  static std::string mainVersion();
  static std::string buildVersion();

  // mainVersion "." buildVersion.
  static std::string fullVersion();

  // The app's own URL scheme in lower case: the last scheme of the first "CFBundleURLTypes"
  // entry whose non-empty "CFBundleURLName" is a prefix of "CFBundleIdentifier" and whose
  // scheme list is not empty. None when no entry qualifies.
  static std::optional<std::string> urlScheme();

  // "<scheme>_IOS_<fullVersion>_<channel>", built on first use and then kept; a missing scheme
  // or channel reads as empty text.
  static std::string qua();

  // The integer value of "DatabaseVersion" (a number, or a text with a leading integer); -1
  // when absent.
  static int64_t dbVersion();

  // "CFBundleName"; empty when absent.
  static std::string appName();

  // mainVersion as one number: each dot-separated part's leading integer, clamped to 0..153,
  // in a byte of its own with the last part lowest ("3.2.1" -> 0x030201). Parts beyond the
  // eighth from the end do not fit and are left out. Kept once non-zero.
  static int64_t versionCode();

  // The pure rule behind versionCode().
  static int64_t versionCodeFor(const std::string& mainVersion);

  // The dictionary "AppConfig"; none when absent or not a dictionary.
  static std::optional<nlohmann::json> appConfig();
};

#endif  // QKL_CONFIG_INFOPLIST_H_
