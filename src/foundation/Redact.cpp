#include "foundation/Redact.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace qkl {

bool isSecretName(std::string_view name) {
  std::string lower(name);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  // A bare "key" is left alone: count keys and store keys are names, not secrets.
  static constexpr std::array<std::string_view, 11> kSecretParts = {
      "token",  "password", "passwd", "pwd",    "secret",    "digest",
      "appkey", "deskey",   "apikey", "signkey", "privatekey"};
  for (std::string_view part : kSecretParts) {
    if (lower.find(part) != std::string::npos) return true;
  }
  return false;
}

std::string redactedValue(std::string_view name, std::string_view value) {
  return isSecretName(name) ? std::string(kRedacted) : std::string(value);
}

}  // namespace qkl
