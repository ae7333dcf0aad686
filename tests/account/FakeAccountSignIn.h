/*
 * Sign-in attempts recorded here stay open until the test itself ends them. A login stores its
 * arguments and callbacks and returns at once, then succeed, fail or askForPictureCode invokes a
 * callback of the newest record directly on the test's stack. A test therefore has to trigger a
 * login before it uses one of those helpers.
 */
#ifndef QKL_TESTS_ACCOUNT_FAKEACCOUNTSIGNIN_H_
#define QKL_TESTS_ACCOUNT_FAKEACCOUNTSIGNIN_H_

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "account/AccountSignIn.h"
#include "zavuzuv/QNSDKError.h"

namespace qkl::testing {

// The account library's sign-in, answered by the test: each call is kept with its callbacks
// until the test succeeds or fails it.
class FakeAccountSignIn : public AccountSignIn {
 public:
  struct Call {
    std::string accountName;
    std::string password;
    std::optional<std::string> session;
    std::optional<std::string> code;
    Success success;
    Failure failure;
  };

  uint64_t loginWithAccountName(const std::string& accountName, const std::string& password,
                                const std::optional<std::string>& session, const std::optional<std::string>& code,
                                Success success, Failure failure) override {
    calls.push_back({accountName, password, session, code, std::move(success), std::move(failure)});
    // The identifier is the new length of the list, so the first login gets 1 and 0 is not handed
    // out.
    return calls.size();
  }
  void cancelDataTaskWithIdentifier(uint64_t identifier) override { cancelled.push_back(identifier); }

  void succeed(uint64_t accountId = 10001, std::string onceToken = "once") {
    LoginResp resp;
    resp.accountId = accountId;
    resp.onceToken = std::move(onceToken);
    // Needs at least one recorded call, because back() of an empty vector is undefined. The record
    // stays in the list afterwards, so indexes such as calls[0] keep their meaning.
    calls.back().success(resp);
  }
  void fail(int64_t code, std::map<std::string, std::string> info = {}, std::string reason = "") {
    calls.back().failure(Error{QNSDKDomain, code, std::move(reason), std::move(info)});
  }
  void askForPictureCode(const std::string& picture, const std::string& session) {
    fail(kQNSDKErrorNeedPictureCode, {{kQNSDKValidatePicKey, picture}, {kQNSDKValidateSessionKey, session}});
  }

  std::vector<Call> calls;
  std::vector<uint64_t> cancelled;
};

}  // namespace qkl::testing

#endif  // QKL_TESTS_ACCOUNT_FAKEACCOUNTSIGNIN_H_
