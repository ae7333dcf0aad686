#ifndef QKL_PROTOCOL_ACCOUNTS_USERLINK_H_
#define QKL_PROTOCOL_ACCOUNTS_USERLINK_H_

#include <cstdint>
#include <optional>
#include <string>

namespace qkl {

// The in-app link that opens a user's page: "qkl://user?userId=<id>&avatarURL=<url>&isSingleChat=<0|1>".
// The avatar address is percent-encoded so that its own '&', '=' or '?' cannot end the entry
// early; no address gives an empty entry.
std::string userLink(int64_t userId, const std::optional<std::string>& avatarUrl, bool isSingleChat);

}  // namespace qkl

#endif  // QKL_PROTOCOL_ACCOUNTS_USERLINK_H_
