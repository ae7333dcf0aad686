/*
 * Builds the like line by appending the likers' name texts to one growing text, either for all
 * likers or for the first few followed by a count.
 */
#include "common/FeedLikeLine.h"

#include <string>

#include "common/QKLLinkTextAddition.h"
#include "foundation/Utf16.h"
#include "protocol/accounts/AccountsTypes.h"
#include "protocol/circle/CircleTypes.h"

namespace qkl {

std::shared_ptr<QKLLinkText> feedUserName(const QKLUserInfo* user, bool canViewUserInfo) {
  return canViewUserInfo ? roleTailLinkTextWithUser(user) : roleTailFakeLinkTextWithUser(user);
}

std::shared_ptr<QKLLinkText> feedLikeLine(const std::vector<std::shared_ptr<QKLUserInfo>>* likers, bool showAll, int64_t most,
                                          bool canViewUserInfo) {
  if (likers == nullptr || likers->empty()) return nullptr;
  auto line = linkTextWithString(std::string());
  const size_t n = likers->size();
  // A negative `most` means no limit, and the sign is tested first because the cast would turn it
  // into a huge number. With five likers and `most` 3 the line holds three names and 等5人; with 0
  // only the count.
  if (!showAll && most >= 0 && static_cast<uint64_t>(most) < n) {
    for (int64_t i = 0; i < most; ++i) {
      appendText(*line, *feedUserName((*likers)[static_cast<size_t>(i)].get(), canViewUserInfo));
      if (i != most - 1) appendText(*line, *linkTextWithString("，"));
    }
    const std::string count = "等" + std::to_string(n) + "人";
    auto countLinks = std::make_shared<std::vector<std::shared_ptr<QKLLink>>>();
    auto link = std::make_shared<QKLLink>();
    link->setLocation(0);
    // The length is in UTF-16 units, so 等5人 counts 3, not its 7 bytes.
    link->setLength(static_cast<int32_t>(utf16Length(count)));
    countLinks->push_back(std::move(link));
    appendText(*line, *QKLLinkText::initWithText(count, std::move(countLinks)));
    return line;
  }
  for (size_t i = 0; i < n; ++i) {
    if (i > 0) appendText(*line, *linkTextWithString("，"));
    appendText(*line, *feedUserName((*likers)[i].get(), canViewUserInfo));
  }
  return line;
}

}  // namespace qkl
