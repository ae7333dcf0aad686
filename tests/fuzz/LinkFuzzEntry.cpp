/*
 * Checks the ranges the link detector finds in arbitrary text, measured in UTF-16 units, and that
 * detectLinks yields as many records.
 */
#include <string_view>

#include "common/LinkDetector.h"
#include "foundation/Utf16.h"
#include "fuzz/FuzzEntries.h"

namespace qkl::fuzz {

int fuzzLinkDetector(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<DetectedLink> links = LinkDetector::detect(text);
  const int64_t units = static_cast<int64_t>(utf16Length(text));
  int64_t end = 0;
  for (const DetectedLink& link : links) {
    // Touching links are allowed: after one at 0 with length 5, location 5 passes and 4 traps.
    if (link.location < end || link.length <= 0 || link.location + int64_t{link.length} > units) __builtin_trap();
    if (link.link.empty()) __builtin_trap();
    end = link.location + int64_t{link.length};
  }
  QKLLinkText linkText;
  linkText.setText(std::string(text));
  auto records = LinkDetector::detectLinks(linkText);
  if (records == nullptr || records->size() != links.size()) __builtin_trap();
  return static_cast<int>(links.size());
}

}  // namespace qkl::fuzz
