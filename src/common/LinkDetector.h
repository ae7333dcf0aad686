#ifndef QKL_COMMON_LINKDETECTOR_H_
#define QKL_COMMON_LINKDETECTOR_H_

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "protocol/circle/CircleTypes.h"

// Finds the web addresses and phone numbers in a text so that rich-text views can make them
// tappable. Web addresses are those with an http or https scheme, those beginning with "www."
// and bare host names under a common top-level domain (both opened as http); no other scheme
// (ftp, javascript, file, the app's own) ever becomes a link; phone numbers are mainland mobile
// numbers (11 digits from 1, optionally after +86), area-code numbers (0, area code, hyphen, 7 or
// 8 digits), 400/800 service numbers and international numbers written with a leading "+".
// Stateless; thread-safe.

namespace qkl {

struct DetectedLink {
  // Range in UTF-16 code units, as link ranges travel to the server and the screens.
  int32_t location = 0;
  int32_t length = 0;
  // The target: the address (with "http://" added when it has no scheme) or "telprompt://" and
  // the number with its spaces and brackets taken out.
  std::string link;

  bool operator==(const DetectedLink&) const = default;
};

class LinkDetector {
 public:
  // Every link of `text` in text order; empty when there is none. Ranges never overlap.
  static std::vector<DetectedLink> detect(std::string_view text);

  // The links of a link text's `text` as protocol link records; an empty list for a text with
  // none (or no text at all).
  static std::shared_ptr<std::vector<std::shared_ptr<QKLLink>>> detectLinks(const QKLLinkText& linkText);
};

}  // namespace qkl

#endif  // QKL_COMMON_LINKDETECTOR_H_
