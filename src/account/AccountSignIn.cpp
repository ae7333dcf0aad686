/*
 * Reaches the account library through a weak reference, so that holding this sign-in does not keep
 * the library alive, and picks the text shown for a failed call. Each call locks the reference
 * anew: with the library gone, a sign-in fails at once and a cancel is dropped. The identifier a
 * sign-in returns is the one a cancel takes.
 */
#include "account/AccountSignIn.h"

#include "foundation/ErrorReason.h"
#include "zavuzuv/QNSDKError.h"
#include "zavuzuv/ZAVuzuv.h"

namespace {

class LibrarySignIn : public AccountSignIn {
 public:
  explicit LibrarySignIn(std::weak_ptr<ZAVuzuv> library) : library_(std::move(library)) {}

  uint64_t loginWithAccountName(const std::string& accountName, const std::string& password,
                                const std::optional<std::string>& session, const std::optional<std::string>& code,
                                Success success, Failure failure) override {
    std::shared_ptr<ZAVuzuv> library = library_.lock();
    if (!library) {
      // Runs before the return, so the caller's failure callback has finished before the caller
      // holds the 0.
      failure(errorWithCode(-1, std::string(kUnavailableText)));
      return 0;
    }
    return library->loginWithAccountName(accountName, password, session, code, std::move(success), std::move(failure));
  }

  void cancelDataTaskWithIdentifier(uint64_t identifier) override {
    if (auto library = library_.lock()) library->cancelDataTaskWithIdentifier(identifier);
  }

 private:
  std::weak_ptr<ZAVuzuv> library_;
};

}  // namespace

std::shared_ptr<AccountSignIn> AccountSignIn::over(std::weak_ptr<ZAVuzuv> library) {
  return std::make_shared<LibrarySignIn>(std::move(library));
}

std::string libraryErrorMessage(const qkl::Error& error) {
  if (error.domain != QNSDKDomain) return errorMessage(error);
  auto message = error.userInfo.find(kQNSDKMessageKey);
  return message != error.userInfo.end() ? message->second : error.reason;
}
