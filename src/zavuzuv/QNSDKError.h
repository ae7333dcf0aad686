#ifndef QKL_ZAVUZUV_QNSDKERROR_H_
#define QKL_ZAVUZUV_QNSDKERROR_H_

#include <cstdint>
#include <string>

#include "foundation/Error.h"

// Errors of the account library. Screens show the text under kQNSDKMessageKey.
inline constexpr const char* QNSDKDomain = "org.qkl.zavuzuv";
inline constexpr const char* kQNSDKMessageKey = "msg";
// For codes 1 and 2: the new picture session and the picture's bytes (PNG or JPEG).
inline constexpr const char* kQNSDKValidateSessionKey = "validateSession";
inline constexpr const char* kQNSDKValidatePicKey = "validatePic";

// Codes the library makes itself; other codes of QNSDKDomain are the service's.
inline constexpr int64_t kQNSDKErrorNeedPictureCode = 1;
inline constexpr int64_t kQNSDKErrorWrongPictureCode = 2;
inline constexpr int64_t kQNSDKErrorNoCurrentAccount = 12;
inline constexpr int64_t kQNSDKErrorNoToken = 14;
inline constexpr int64_t kQNSDKErrorBadData = 15;
inline constexpr int64_t kQNSDKErrorClock = 16;

inline qkl::Error QNSDKError(int64_t code, const std::string& message) {
  return qkl::Error{QNSDKDomain, code, message, {{kQNSDKMessageKey, message}}};
}

#endif  // QKL_ZAVUZUV_QNSDKERROR_H_
