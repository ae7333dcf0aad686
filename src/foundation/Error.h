#ifndef QKL_FOUNDATION_ERROR_H_
#define QKL_FOUNDATION_ERROR_H_

#include <cstdint>
#include <map>
#include <string>

namespace qkl {

// An error as a value: what failed signals, completions and platform calls hand back.
// `domain` names who produced it (the app's domain, "NSURLErrorDomain" for transport failures of
// the HTTP layer, ...), `code` is that domain's code, `reason` the text shown to or logged for
// the user. `userInfo` carries any further keyed detail.
struct Error {
  std::string domain;
  int64_t code = 0;
  std::string reason;
  std::map<std::string, std::string> userInfo;

  bool operator==(const Error&) const = default;
};

// Domains used across the client.
inline constexpr const char* kAppErrorDomain = "QKLErrorDomain";
inline constexpr const char* kURLErrorDomain = "NSURLErrorDomain";

// Codes of kURLErrorDomain that the HTTP layer produces.
inline constexpr int64_t kURLErrorCancelled = -999;
inline constexpr int64_t kURLErrorTimedOut = -1001;
inline constexpr int64_t kURLErrorCannotFindHost = -1003;
inline constexpr int64_t kURLErrorCannotConnectToHost = -1004;
inline constexpr int64_t kURLErrorNetworkConnectionLost = -1005;
// The server answered with a redirect where the client follows none.
inline constexpr int64_t kURLErrorHTTPTooManyRedirects = -1007;
inline constexpr int64_t kURLErrorNotConnectedToInternet = -1009;
inline constexpr int64_t kURLErrorBadServerResponse = -1011;
// The reply's body (after decompression) is larger than the client accepts.
inline constexpr int64_t kURLErrorDataLengthExceedsMaximum = -1103;
inline constexpr int64_t kURLErrorSecureConnectionFailed = -1200;
// The server's certificate did not verify (kept apart from other TLS failures: callers tell the
// user to check the device clock).
inline constexpr int64_t kURLErrorServerCertificateUntrusted = -1202;
inline constexpr int64_t kURLErrorUnknown = -1;

// A subscription whose producer let it go before sending its end: the work will never answer.
// Its observer gets this error instead of waiting forever.
inline constexpr int64_t kAppErrorLost = -1000;
inline Error lostError() { return Error{kAppErrorDomain, kAppErrorLost, "lost", {}}; }

}  // namespace qkl

#endif  // QKL_FOUNDATION_ERROR_H_
