#ifndef QKL_ZAVUZUV_LOGINRESP_H_
#define QKL_ZAVUZUV_LOGINRESP_H_

#include <cstdint>
#include <optional>
#include <string>

// What a successful password sign-in yields. `onceToken` is traded for a message-server session;
// members the reply lacked stay none.
struct LoginResp {
  uint64_t accountId = 0;
  std::optional<std::string> nickName;
  std::optional<std::string> avatarUrl;
  std::optional<std::string> onceToken;
};

#endif  // QKL_ZAVUZUV_LOGINRESP_H_
