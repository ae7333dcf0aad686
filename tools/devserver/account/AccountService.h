#ifndef QKL_TOOLS_DEVSERVER_ACCOUNT_ACCOUNTSERVICE_H_
#define QKL_TOOLS_DEVSERVER_ACCOUNT_ACCOUNTSERVICE_H_

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devserver/http/LoopbackServer.h"
#include "devserver/http/ServerLimits.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace qkl::devserver {

// The development server's account service: the JSON frame with a 3DES body under "/Login/<op>",
// password proofs, picture and SMS codes, registrations, password changes, refresh tokens and
// once-tokens, over demo accounts read from a data file. A test peer, never a production service.
//
// It can run an HTTPS server of its own on 127.0.0.1 or be mounted on a given server.
// Thread-safe: handlers run on the server's worker threads.
class AccountService {
 public:
  struct Options {
    // The body cipher key, the same text the client has as its application key.
    std::string appKey;
    // The demo accounts; default: accounts.json next to this source file.
    std::filesystem::path accountsFile;
    // The record policy handed out by "ping".
    int64_t reportPolicy = 2;
    // Requests whose timestamp is further from the server's clock are refused.
    std::chrono::seconds timestampWindow{300};
    // Wrong passwords in a row (sign-in and password change count together) after which both ask
    // for a picture code.
    int failuresBeforePictureCode = 3;
    // How long a once-token can be redeemed.
    std::chrono::seconds onceTokenLifetime{300};
    std::chrono::seconds refreshTokenLifetime{30 * 24 * 3600};
    // An SMS code is good for this long and this many attempts, whichever ends first.
    std::chrono::seconds smsCodeLifetime{600};
    int smsCodeAttempts = 5;
    // The service's clock (request freshness, code and token lifetimes); unset: the system clock.
    std::function<std::chrono::system_clock::time_point()> clock;
    // What one connection may cost the HTTPS server of listenHttps().
    ServerLimits limits;
    // Where the service writes its log lines, the SMS codes it "sends" among them (a test peer
    // sends no SMS); unset: standard error.
    std::function<void(const std::string& line)> log;
    // Told the name of every operation as it arrives; unset: nothing.
    std::function<void(const std::string& op)> onRequest;
  };

  struct Role {
    int64_t userId = 0;
    int32_t role = 0;
  };

  struct Account {
    uint64_t accountId = 0;
    std::string accountName;
    std::string mobilePhone;
    std::string nickName;
    std::string avatar;
    std::string pwdDigest;  // upper-case MD5 of the password
    std::vector<Role> roles;
    std::string customId;  // the custom account name bound later; empty when none
    // The life of the refresh token a sign-in hands out ("tokenLifetime" in seconds in the data
    // file), so that a demo account can sign in with a token near its expiry; a renewal gets the
    // service's usual one. Unset: the service's refreshTokenLifetime.
    std::optional<std::chrono::seconds> tokenLifetime;
  };

  // Result codes the service answers besides 0.
  static constexpr int64_t kNeedPictureCode = 1;
  static constexpr int64_t kWrongPictureCode = 2;
  static constexpr int64_t kWrongPassword = 3;
  static constexpr int64_t kBadRequest = 10;
  static constexpr int64_t kUnknownAccount = 20;
  static constexpr int64_t kWrongSmsCode = 21;
  static constexpr int64_t kAlreadyRegistered = 22;
  static constexpr int64_t kTokenExpired = 23;
  static constexpr int64_t kBadPhone = 24;
  static constexpr int64_t kPhoneTaken = 25;
  static constexpr int64_t kNameTaken = 26;

  // REQUIRES: options.appKey is not empty. Accounts that cannot be read leave the service empty
  // (logged to stderr); see accounts().
  explicit AccountService(Options options);
  ~AccountService();

  AccountService(const AccountService&) = delete;
  AccountService& operator=(const AccountService&) = delete;

  // The shipped demo data file.
  static std::filesystem::path defaultAccountsFile();

  // Registers the service's routes ("POST /Login/<op>") on `server`, which must outlive them.
  void mount(httplib::Server& server);

  // Serves HTTPS on 127.0.0.1 with the given certificate and key (PEM files) on `port` (0: any
  // free port). Returns the port, or 0 when the server could not start.
  int listenHttps(const std::filesystem::path& certificate, const std::filesystem::path& key, int port = 0);
  // Stops the server of listenHttps(); nothing when none runs.
  void stop();

  // Trades a once-token of a successful sign-in for its account id, once, before it expires.
  std::optional<uint64_t> redeemOnceToken(const std::string& onceToken);

  std::vector<Account> accounts() const;
  std::optional<Account> accountWithId(uint64_t accountId) const;
  // The last SMS code sent to `phone` and the code a picture session shows, for tests and the
  // demo console (SMS codes also go to the log; picture codes do not).
  std::optional<std::string> smsCodeForPhone(const std::string& phone) const;
  std::optional<std::string> pictureCodeForSession(const std::string& session) const;
  // The accounts a mobile number names (a number belongs to one account at a time: none or one).
  std::vector<Account> accountsOfPhone(const std::string& phone) const;
  // Records received by "report", oldest first.
  std::vector<std::string> reportedRecords() const;
  // Names of the operations called, in order.
  std::vector<std::string> calls() const;

  void setReportPolicy(int64_t policy);

  // Answers the request frame `frame` of operation `op` from `clientAddress`; the reply frame.
  // Exposed so that other servers (and tests) can call it without HTTP.
  nlohmann::json handle(const std::string& op, const std::string& frame, const std::string& clientAddress);

 private:
  struct Token {
    uint64_t accountId = 0;
    std::chrono::system_clock::time_point expires;
  };
  struct SmsCode {
    std::string code;
    std::chrono::system_clock::time_point expires;
    int attemptsLeft = 0;
  };
  struct Request;
  // The message server's account requests change the same accounts, under the same lock.
  friend class ProfileService;

  // Keeps a new SMS code for `phone` and logs it; REQUIRES: mutex_ held.
  void issueSmsCode(const std::string& phone);
  void log(const std::string& line) const;

  std::chrono::system_clock::time_point now() const;

  nlohmann::json reply(int64_t code, const std::string& msg, const std::optional<nlohmann::json>& body = std::nullopt,
                       const std::optional<nlohmann::json>& head = std::nullopt) const;
  nlohmann::json pictureDemand(int64_t code, const std::string& msg);  // REQUIRES: mutex_ held
  std::string newPictureSession();                                      // REQUIRES: mutex_ held
  // Checks a proof against the account's password; REQUIRES: mutex_ held.
  bool proofIsValid(const Account& account, const nlohmann::json& body);
  Account* findByName(const std::string& nameOrPhone);                  // REQUIRES: mutex_ held
  Account* findById(uint64_t accountId);                                // REQUIRES: mutex_ held
  bool takeSmsCode(const std::string& phone, const std::string& code);  // REQUIRES: mutex_ held
  bool takePictureCode(const std::string& session, const std::string& code);  // REQUIRES: mutex_ held

  nlohmann::json opGetAccountId(const Request& request);
  nlohmann::json opLogin(const Request& request);
  nlohmann::json opRefreshValidate(const Request& request);
  nlohmann::json opGetSMSValidateCode(const Request& request);
  nlohmann::json opRegister(const Request& request, bool byPhone);
  nlohmann::json opChangePwd(const Request& request);
  nlohmann::json opResetPwd(const Request& request);
  nlohmann::json opGetAuthorizedUrl(const Request& request);
  nlohmann::json opPing(const Request& request);
  nlohmann::json opRefreshToken(const Request& request);
  nlohmann::json opLogout(const Request& request);
  nlohmann::json opReport(const Request& request);

  const Options options_;

  mutable std::mutex mutex_;
  std::vector<Account> accounts_;                                // guarded by mutex_
  uint64_t nextAccountId_ = 50001;                               // guarded by mutex_
  int64_t nextUserId_ = 60001;                                   // guarded by mutex_
  std::map<uint64_t, int> failures_;                             // guarded by mutex_
  std::map<uint64_t, std::set<std::string>> usedNonces_;         // guarded by mutex_
  std::map<std::string, std::string> pictureCodes_;              // guarded by mutex_: session -> code
  std::map<std::string, SmsCode> smsCodes_;                      // guarded by mutex_: by phone
  std::map<std::string, Token> onceTokens_;                      // guarded by mutex_
  std::map<std::string, Token> refreshTokens_;                   // guarded by mutex_
  std::vector<std::string> records_;                             // guarded by mutex_
  std::vector<std::string> calls_;                               // guarded by mutex_
  int64_t reportPolicy_;                                         // guarded by mutex_

  LoopbackServer server_;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_ACCOUNT_ACCOUNTSERVICE_H_
