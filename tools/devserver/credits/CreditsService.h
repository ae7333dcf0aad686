#ifndef QKL_TOOLS_DEVSERVER_CREDITS_CREDITSSERVICE_H_
#define QKL_TOOLS_DEVSERVER_CREDITS_CREDITSSERVICE_H_

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "devserver/MessageServer.h"

class QKLUserInfo;

namespace qkl::devserver {

// The credits service: a user's credit operations page by page with the balance, last week's
// ranking of the school's teachers, the exchange rate (credits per yuan) and exchanges.
//
// What it checks as a real service would: the history and the ranking are for teachers (role 1)
// and school staff (role 3) only, and the ranking lists the session's own school; an exchange is
// checked against and deducted from the balance kept here, whatever the client believes the
// user holds. Refusals carry a result code and a Chinese message.
// Thread-safe.
class CreditsService {
 public:
  static constexpr int32_t kNotAllowed = 3401;
  static constexpr int32_t kNotEnough = 3402;
  static constexpr int32_t kBadAmount = 3403;
  static constexpr size_t kPageSize = 10;

  struct Operation {
    std::string cmdDesc;
    int64_t nCredits = 0;
    std::string time;
  };

  struct Options {
    std::function<std::shared_ptr<QKLUserInfo>(int64_t userId)> userInfo;
    // The exchange site the history offers.
    std::string exchangeSite = "https://127.0.0.1:8444/exchange.html";
    // Prefix of the ranking's avatars.
    std::string pictureBase = "http://127.0.0.1:8080/demo/";
  };

  explicit CreditsService(Options options);

  MessageServer::Service asService();

  // Credits per yuan that the rate request answers; 0 or less is a broken rate (for tests).
  void setScale(int64_t scale);
  int64_t balance(int64_t userId) const;
  void setBalance(int64_t userId, int64_t balance);
  // Replaces the operations of `userId`, newest first.
  void setOperations(int64_t userId, std::vector<Operation> operations);

 private:
  std::optional<MessageServer::ServiceReply> handle(const std::string& name, const std::string& body, int64_t userId);
  std::shared_ptr<QKLUserInfo> user(int64_t userId) const;
  // The demo history of a teacher or school staff: two pages of operations.
  void seed(int64_t userId);  // REQUIRES: mutex_ held.

  const Options options_;
  mutable std::mutex mutex_;
  int64_t scale_ = 10;                                      // guarded by mutex_
  std::map<int64_t, int64_t> balances_;                     // guarded by mutex_
  std::map<int64_t, std::vector<Operation>> operations_;    // guarded by mutex_
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_CREDITS_CREDITSSERVICE_H_
