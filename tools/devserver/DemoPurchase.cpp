/*
 * Opens one of two demo services for the user behind a session token by calling the matching
 * opener, and returns whether that happened together with a message to show.
 */
#include "DemoPurchase.h"

#include <optional>

#include "MessageServer.h"

namespace qkl::devserver {

std::pair<bool, std::string> demoPurchase(const MessageServer& server, const std::string& token,
                                          const std::string& service, const PurchaseOpeners& open) {
  const std::optional<int64_t> user = server.userForToken(token);
  if (!user) return {false, "登录已失效，请重新登录"};
  // A service whose opener is empty ends in the same refusal as an unknown name.
  if (service == "base" && open.base) {
    open.base(*user);
    return {true, "开通成功，澜汀卡服务已生效"};
  }
  if (service == "review" && open.review) {
    open.review(*user);
    return {true, "开通成功，作业批改服务已生效"};
  }
  return {false, "没有这项服务"};
}

}  // namespace qkl::devserver
