#ifndef QKL_COMMON_BADGECOUNT_H_
#define QKL_COMMON_BADGECOUNT_H_

#include <optional>
#include <string>

#include "protocol/vq/VqTypes.h"

namespace qkl {

// What one unread-count record does to a plugin row's badge and red dot. Count types: 1
// presence (the dot shows while a value is present, whatever it says), 2 number ("99+" from
// 100), 3 text; any other type clears both. A badge text of "0" hides the badge.
struct BadgeUpdate {
  std::optional<bool> dotHidden;         // none: the dot is left as it is
  std::optional<std::string> badgeText;  // none: the badge is left as it is

  bool operator==(const BadgeUpdate&) const = default;
};

BadgeUpdate badgeUpdateForCount(const VQCount& count);

// The same for a row of the messages tab and its conversation list: no record clears both; a
// number of 0 or less hides the badge; a text record without a value and any type above 3 leave
// the badge (and all but type 1 the dot) as they are.
BadgeUpdate sessionBadgeUpdateForCount(const VQCount* count);

}  // namespace qkl

#endif  // QKL_COMMON_BADGECOUNT_H_
