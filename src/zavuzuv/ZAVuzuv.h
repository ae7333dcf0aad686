#ifndef QKL_ZAVUZUV_ZAVUZUV_H_
#define QKL_ZAVUZUV_ZAVUZUV_H_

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
#include <vector>

#include "foundation/Bytes.h"
#include "foundation/Disposable.h"
#include "foundation/Error.h"
#include "platform/HttpClient.h"
#include "zavuzuv/LoginResp.h"
#include "zavuzuv/QNSDKError.h"

namespace qkl {
class SerialQueue;
}
class QNKeychain;
class QNReachability;
class QNRecordStore;
class QNURLSession;

// The account library: proves account names and passwords to the account service (JSON frames
// with a 3DES-enciphered body over HTTPS), keeps the signed-in account, its refresh token and the
// clock offset with the service, and reports usage and error records.
//
// The client core makes the one that serves the client (sharedSDK()); tests make their own with
// create().
// Thread rule: every method may be called from any thread. Replies are handled one at a time on
// the library's own serial callback queue; success and error callbacks always run on the main
// queue (qkl::MainQueue::current()), except the missing-token error of
// getAuthorizedUrlWithOriginalUrlStr(), which is reported at once on the calling thread.
// Every operation that sends returns its running task (nullptr when it refused before sending).
//
// Lifetime: running requests do not keep the library alive. Releasing the last reference cancels
// every running request, drains the library's queues and joins their threads before it returns;
// no success callback runs and no record is written afterwards, and each request that had not
// answered yet fails once, on the main queue, with qkl::lostError(): no caller waits for ever.
// A callback already running on the main queue keeps the library until it returns.
class ZAVuzuv : public std::enable_shared_from_this<ZAVuzuv> {
 public:
  using Dictionary = nlohmann::json;
  using DataTask = std::shared_ptr<qkl::HttpTask>;
  using ErrorCallback = std::function<void(const qkl::Error&)>;
  using SuccessCallback = std::function<void()>;
  using LoginCallback = std::function<void(const LoginResp&)>;
  using PictureCallback = std::function<void(const std::string& session, const qkl::Bytes& picture)>;
  using AccountIdCallback = std::function<void(uint64_t accountId)>;
  using UrlCallback = std::function<void(const std::string& url)>;

  // Deployment values.
  struct Config {
    // The account service, HTTPS, ending in "/Login/".
    std::string accountBaseUrl;
    // Where records are reported, ending in "/Login/". Default (empty): accountBaseUrl.
    std::string reportBaseUrl;
    // The product's web host whose reachability decides how records travel.
    std::string webHost;
    // A PEM file of extra certificate authorities to trust (the development server's); empty for
    // the system's store. Verification is always on.
    std::string caFile;
    // Every request gives up after this long.
    std::chrono::milliseconds timeout{60000};
    // The record file; default: "Documents/ZAVuzuv_Records.dat" in the data folder.
    std::filesystem::path recordsFile;
    size_t recordCapacity = 1000;

    // The keys "accountBaseUrl_sdk", "accountReportUrl_sdk", "accountWebHost_sdk" and
    // "accountCAFile_sdk" of the "AppConfig" dictionary; missing keys stay empty.
    // createFromMainBundle() reads a relative "accountCAFile_sdk" from the bundle's resource folder.
    static Config fromAppConfig(const nlohmann::json& appConfig);
  };

  // What the library runs on; members left empty get the platform's defaults.
  struct Environment {
    std::shared_ptr<qkl::HttpClient> http;  // default: a CurlHttpClient trusting Config::caFile
    std::shared_ptr<QNKeychain> keychain;   // default: the client's keychain file
    // Where the clock offset is kept; default: the client's user defaults.
    std::function<std::optional<double>()> loadTimeSpan;
    std::function<void(double)> storeTimeSpan;
    // The monitor of the web host; default: the Linux monitor of Config::webHost (none when the
    // host is empty). Started when the library is created, or with `watchNetworkLater` at
    // watchNetwork() or initApp(), whichever comes first.
    std::shared_ptr<QNReachability> hostReach;
    bool watchNetworkLater = false;
    // Where replies are handled; default: a serial queue of the library's own. Tests pass their
    // virtual main queue to run everything on one thread. REQUIRES: outlives the library.
    qkl::Executor* callbackQueue = nullptr;
    // The monotonic clock that times requests for the records; default: std::chrono::steady_clock.
    std::function<std::chrono::steady_clock::time_point()> monotonicNow;
    std::string hardwareModel;   // default: the machine name of uname()
    std::string systemVersion;   // default: the kernel release of uname()
  };

  // The running client core's library. REQUIRES: a core is running with a library.
  static std::shared_ptr<ZAVuzuv> sharedSDK();
  // A library over the main bundle's "AppConfig" (the core's default). REQUIRES: as create().
  static std::shared_ptr<ZAVuzuv> createFromMainBundle();
  static std::shared_ptr<ZAVuzuv> createFromMainBundle(Environment environment);

  // A new instance: restores the clock offset, the current account and the kept records, starts
  // watching the web host and the network-change notification.
  // REQUIRES: a main queue is installed (the monitor and the callbacks report there).
  static std::shared_ptr<ZAVuzuv> create(Config config, Environment environment);
  static std::shared_ptr<ZAVuzuv> create(Config config);
  ~ZAVuzuv();

  ZAVuzuv(const ZAVuzuv&) = delete;
  ZAVuzuv& operator=(const ZAVuzuv&) = delete;

  // ---- Application, debug switch, account state ----

  // Sets the application id and key (the key is the body cipher key and is never logged), then
  // flushes the records kept by earlier runs: at once, or when the web host's monitor reports its
  // first status if that has not come yet. REQUIRES: called before any request.
  void initApp(const std::string& appId, const std::string& appKey);
  // Starts the web host's monitor if it has not started (see Environment::watchNetworkLater).
  // Main queue.
  void watchNetwork();
  std::string appId() const;
  std::string appKey() const;

  void setDebugMode(bool on);
  bool isDebugMode() const;
  void setDebugBaseUrlStr(const std::string& url);
  std::string debugBaseUrlStr() const;

  // The device identifier: 32 lower-case hexadecimal digits, made once and kept in the keychain.
  std::string getUniqueUUID() const;

  void setCurrentAccountId(uint64_t accountId);
  uint64_t currentAccountId() const;

  // Seconds until the current account's refresh token expires (never negative), or 0 with error
  // 12 (no current account) or 14 (no token item) in `error`. REQUIRES: error != nullptr.
  double getTokenRemainingTimeWithError(std::optional<qkl::Error>* error) const;

  // Renews the current account's refresh token. Error 12 (on the main queue) and nullptr without a
  // current account. The new token is stored for the account that asked, even if another account
  // became current meanwhile.
  DataTask refreshTokenWithSuccessCallback(SuccessCallback success, ErrorCallback failure);

  // Signs the current account out: forgets it and its token at once, then tells the service.
  // Nothing happens without a current account or without its token item.
  void logout();
  // How many times `accountId` has logged out in this process.
  uint64_t logoutCount(uint64_t accountId) const;

  // Reads the service's clock and address and the record policy; refreshes a token that expires
  // within 7 days. Runs on every activation of the application (rePing).
  void ping();
  void rePing() { ping(); }
  // Copies the monitor's status into networkStatus().
  void reachabilityChanged(const QNReachability& monitor);

  // "<QNSDKDomain>_keychain_<id>": the item that holds an account's refresh token.
  std::string keychainKeyWithAccountId(uint64_t accountId) const;

  // The clock offset with the service, in seconds. Only offsets within kMaxTimeSpan are taken from
  // a ping reply or from an earlier run; anything else is discarded (the offset keeps its value).
  static constexpr double kMaxTimeSpan = 10 * 365.25 * 86400;
  double timeSpan() const;
  std::optional<std::string> ip() const;
  int64_t uploadPolicy() const;
  void setUploadPolicy(int64_t policy);
  int64_t networkStatus() const;
  void setNetworkStatus(int64_t status);
  std::shared_ptr<QNReachability> hostReach() const { return hostReach_; }

  // ---- Request frame ----

  // The frame {"head": ..., "body": Base64 of the enciphered body} as compact JSON bytes. The
  // head carries "accountId" only when `accountId` is not 0; "body" is "" without body bytes.
  qkl::Bytes getRequestDataWithAccountId(int64_t accountId, const std::optional<qkl::Bytes>& body) const;
  // "<base>/Login/<name>"; the report goes to the report base unless the debug base is in force.
  std::string getUrlWithSuffix(const std::string& name) const;
  // `length` characters of [a-zA-Z0-9] from the system's cryptographic generator; none for a
  // length below 1.
  static std::optional<std::string> getRandomStringWithLength(int64_t length);
  // floor(now + timeSpan) in seconds since 1970.
  int64_t requestTimestamp() const;
  // The deciphered reply body; none when it is empty, not Base64 of our cipher, or not JSON.
  std::optional<Dictionary> parseBodyJson(const std::string& body) const;
  // The error of a refused reply, or none when the reply has no "ret" members.
  std::optional<qkl::Error> errorFromResponseResult(const Dictionary& reply) const;
  // Hands `error` to `callback` on the main queue; a refused server certificate (-1202) reaches it
  // as error 16. Nothing when the callback is empty.
  void processError(ErrorCallback callback, qkl::Error error) const;
  static qkl::Error currentAccountNotExistError();
  static qkl::Error jsonBadDataFormatError();
  // Takes the record policy from a reply head that has "report".
  void dealUploadPolicyWithResponseHead(const Dictionary& head);
  // The reply handling shared by the operations: errors go to `failure` and into error records;
  // a reply with code 0 runs `business` (on the callback queue); every readable reply makes a
  // usage record with `consumeMs`. REQUIRES: the caller holds a reference to the library.
  void handleRequestWithResponseData(const qkl::Bytes& data, const std::optional<qkl::Error>& error,
                                     const std::string& apiName, double consumeMs, ErrorCallback failure,
                                     std::function<void()> business);
  // Cancels the running request `identifier` and the sign-in request started on its behalf.
  // Returns at once; the cancellation runs on a background queue.
  void cancelDataTaskWithIdentifier(uint64_t identifier);
  // The requests that have not completed.
  std::vector<DataTask> dataTasks() const;

  // ---- Account operations ----

  // Two-step sign-in: trades the name for the account id, then proves the password. Returns the
  // identifier of the first request, for cancelDataTaskWithIdentifier(). Service codes 1 and 2
  // ask for a picture code: call again with the session of the error and the typed code.
  uint64_t loginWithAccountName(const std::string& accountName, const std::string& password,
                                const std::optional<std::string>& session, const std::optional<std::string>& code,
                                LoginCallback success, ErrorCallback failure);
  DataTask getValidationCodeWithSession(const std::optional<std::string>& session, PictureCallback success,
                                        ErrorCallback failure);
  DataTask getSMSValidateCodeWithPhone(const std::string& phone, SuccessCallback success, ErrorCallback failure);
  DataTask registerWithPhone(const std::string& phone, const std::string& nickName, const std::string& password,
                             const std::string& code, AccountIdCallback success, ErrorCallback failure);
  DataTask registerWithAccountName(const std::string& accountName, const std::string& nickName,
                                   const std::string& password, const std::string& session,
                                   const std::string& code, AccountIdCallback success, ErrorCallback failure);
  DataTask changePasswordWithOldPassword(const std::string& oldPassword, const std::string& newPassword,
                                         const std::optional<std::string>& session,
                                         const std::optional<std::string>& code, SuccessCallback success,
                                         ErrorCallback failure);
  // REQUIRES: failure is not empty.
  DataTask getAuthorizedUrlWithOriginalUrlStr(const std::string& url, UrlCallback success, ErrorCallback failure);
  DataTask resetPasswordWithPhone(const std::string& phone, const std::string& newPassword, const std::string& code,
                                  SuccessCallback success, ErrorCallback failure);

  // The password proof: Base64 of {"accountId","timestamp","nonce"} enciphered under the first 24
  // digits of MD5(MD5(password) + decimal account id), both digests upper-case.
  static std::string passwordProof(const std::string& password, uint64_t accountId, int64_t timestamp,
                                   const std::string& nonce);

  // ---- Records ----

  std::string errorRecordWithType(const std::string& type, const std::string& apiName,
                                  const std::optional<qkl::Error>& error) const;
  std::string apiRecordWithApiName(const std::string& apiName, int64_t retCode, double consume) const;
  // Queues `records` (empty for the start-up flush) on the record queue and returns at once.
  void uploadRecords(std::vector<std::string> records);
  // The kept records (read on the record queue).
  std::vector<std::string> records() const;
  // Blocks until everything posted to the record queue before the call has run. For tests and
  // orderly shutdown; never call it on the record queue.
  void waitForRecordQueue() const;
  // Blocks until the replies that have arrived are handled and their records queued, then until
  // the record queue is idle. Only with the library's own callback queue; never call it on one of
  // the library's queues.
  void waitForIdle() const;

 private:
  // The keychain item (and its one key) that holds the signed-in account's id.
  static constexpr const char* kCurrentAccountKey = "quarnetSDKCurrentAccountId";

  struct Dependence;
  ZAVuzuv(Config config, Environment environment);
  void start();

  std::optional<Dictionary> keychainDictionary(const std::string& name) const;
  DataTask send(const std::string& apiName, int64_t headAccountId, const std::optional<Dictionary>& body,
                std::function<void(qkl::Bytes, std::optional<qkl::Error>)> completion);
  // `completion` and `business` must not hold the library: send()'s callers lock a weak reference,
  // and `business` runs only while sendCommon's handler holds one, so it may use `this`.
  DataTask sendCommon(const std::string& apiName, int64_t headAccountId, const std::optional<Dictionary>& body,
                      ErrorCallback failure, std::function<void(const Dictionary& reply)> business);
  // Posts `callback` to the main queue, where it is dropped if the library is gone by then; `lost`
  // (the request's failure callback) then hears qkl::lostError() instead.
  // REQUIRES: a main queue is installed.
  void deliver(std::function<void()> callback, ErrorCallback lost = nullptr) const;
  // Tells `failure`, on the main queue, that its request's answer was lost with the library.
  static void deliverLost(ErrorCallback failure);
  // Seconds on the monotonic clock since `start`.
  double secondsSince(std::chrono::steady_clock::time_point start) const;
  void loginSecondStep(uint64_t firstTask, uint64_t accountId, const std::string& password,
                       const std::optional<std::string>& session, const std::optional<std::string>& code,
                       std::chrono::steady_clock::time_point started, LoginCallback success, ErrorCallback failure);
  // The JSON object of a login step's reply; none, with the error handed to `failure` and its
  // record sent, when the step failed in transport or the reply is not a JSON object.
  std::optional<Dictionary> loginReply(const qkl::Bytes& data, const std::optional<qkl::Error>& error,
                                       const ErrorCallback& failure);
  void storeToken(uint64_t accountId, const Dictionary& body);
  DataTask registerAccountWithApi(const std::string& apiName, const Dictionary& body, AccountIdCallback success,
                                  ErrorCallback failure);

  // Constant after construction.
  const Config config_;
  std::shared_ptr<qkl::HttpClient> http_;
  std::shared_ptr<QNKeychain> keychain_;
  std::function<void(double)> storeTimeSpan_;
  std::function<std::chrono::steady_clock::time_point()> monotonicNow_;
  std::shared_ptr<QNReachability> hostReach_;
  std::string hardwareModel_;
  std::string systemVersion_;
  qkl::Disposable reachabilityObserver_;
  qkl::Disposable activeObserver_;

  mutable std::mutex mutex_;
  bool isDebugMode_ = false;                   // guarded by mutex_
  double timeSpan_ = 0;                        // guarded by mutex_
  std::string appId_;                          // guarded by mutex_
  std::string appKey_;                         // guarded by mutex_
  std::map<uint64_t, uint64_t> dependence_;    // guarded by mutex_: first request -> second
  std::set<uint64_t> activeLogins_;            // guarded by mutex_: first requests of running sign-ins
  std::set<uint64_t> cancelledLogins_;         // guarded by mutex_: cancelled between the two steps
  uint64_t currentAccountId_ = 0;              // guarded by mutex_
  // How many times each account has logged out: a token refresh that was asked for before a
  // logout of its account must not store the token again.
  std::map<uint64_t, uint64_t> logouts_;       // guarded by mutex_
  std::optional<std::string> ip_;              // guarded by mutex_
  int64_t uploadPolicy_ = 2;                   // guarded by mutex_
  int64_t networkStatus_ = 0;                  // guarded by mutex_
  bool watchNetworkLater_ = false;
  bool networkWatched_ = false;                // main queue only
  bool awaitingFirstStatus_ = false;           // guarded by mutex_: the monitor has not reported yet
  bool flushAwaitsStatus_ = false;             // guarded by mutex_: initApp's flush waits for it
  std::string debugBaseUrlStr_;                // guarded by mutex_

  // Touched only on recordQueue_.
  std::unique_ptr<QNRecordStore> records_;

  // Destroyed first: draining the queues runs the last completions while the rest still exists.
  std::unique_ptr<QNURLSession> session_;
  std::unique_ptr<qkl::SerialQueue> recordQueue_;
  std::unique_ptr<qkl::SerialQueue> callbackQueue_;
};

#endif  // QKL_ZAVUZUV_ZAVUZUV_H_
