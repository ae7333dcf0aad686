#ifndef QKL_ACCOUNT_ACCOUNTSIGNIN_H_
#define QKL_ACCOUNT_ACCOUNTSIGNIN_H_

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "foundation/Error.h"
#include "zavuzuv/LoginResp.h"

class ZAVuzuv;

// Sign-in's first step: the account library proves a name and password (with a picture session
// and code when the service asked for one) and hands back a once-token. The login view model
// uses only this of the library, so its flow runs against a fake.
// Main thread only; the callbacks arrive on the main queue.
class AccountSignIn {
 public:
  using Success = std::function<void(const LoginResp&)>;
  using Failure = std::function<void(const qkl::Error&)>;

  virtual ~AccountSignIn() = default;

  // Starts a sign-in; exactly one of the callbacks runs, unless it is cancelled first. Returns
  // the identifier of the running sign-in (0 when none was started; the failure has then run).
  virtual uint64_t loginWithAccountName(const std::string& accountName, const std::string& password,
                                        const std::optional<std::string>& session,
                                        const std::optional<std::string>& code, Success success,
                                        Failure failure) = 0;
  virtual void cancelDataTaskWithIdentifier(uint64_t identifier) = 0;

  // The sign-in of `library`, held weakly (its owner keeps it): once it is gone a sign-in fails
  // with kUnavailableText.
  static std::shared_ptr<AccountSignIn> over(std::weak_ptr<ZAVuzuv> library);

  static constexpr const char* kUnavailableText = "账号服务不可用";
};

// The text a person is shown for a failed call of the account library: for the library's own
// errors the service's "msg" (their reason when they have none, which may be empty); for a failed
// HTTP exchange errorMessage()'s text ("网络连接失败", "网关错误", ...), never the transport's
// own detail, which is English and for logs.
std::string libraryErrorMessage(const qkl::Error& error);

#endif  // QKL_ACCOUNT_ACCOUNTSIGNIN_H_
