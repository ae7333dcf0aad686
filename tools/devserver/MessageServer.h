#ifndef QKL_TOOLS_DEVSERVER_MESSAGESERVER_H_
#define QKL_TOOLS_DEVSERVER_MESSAGESERVER_H_

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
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

#include "DemoData.h"
#include "devserver/http/LoopbackServer.h"
#include "devserver/http/ServerLimits.h"
#include "protocol/common/CommonTypes.h"

namespace httplib {
class Server;
}  // namespace httplib

namespace qkl::devserver {

// The development server's message server: HTTP POST of a 3DES-enciphered, binary-Thrift
// request envelope (no framing), answered with an enciphered reply envelope that echoes the
// request id and name. Requests are dispatched by name to handlers over the demo data set; it
// checks on its side what the client only hides (the session token of every request, which
// roles an account may switch to). Faults can be injected for tests. A test peer, never a
// production service.
// Thread-safe: requests are handled on the HTTP server's worker threads.
class MessageServer {
 public:
  struct Options {
    // The body key text: the client's configured "MessageBodyKey", never a constant here.
    std::string bodyKey;
    std::filesystem::path demoFile = DemoData::defaultDemoFile();
    std::filesystem::path accountsFile = DemoData::defaultAccountsFile();
    // Trades a once-token of the account service for its account id (the sign-in's "sdk_token");
    // unset: sign-in by once-token is refused.
    std::function<std::optional<uint64_t>(const std::string&)> redeemOnceToken;
    // What one connection may cost the server of listen().
    ServerLimits limits;
    // Told the name of every request that decodes, on the worker thread that handles it
    // (--log-requests prints them, so that a test of the running program sees what it asked).
    std::function<void(const std::string& requestName)> onRequest;
    // Where the behaviour marks' icons are served; empty: the demo data's own address.
    std::string behaviourIconBase;
  };

  enum class FaultKind {
    kStatus502,           // HTTP 502 without a body
    kDelay,               // the reply comes `delay` late
    kEmptyBody,           // HTTP 200 without a body
    kUndecipherableBody,  // bytes that do not decipher
    kGarbageBody,         // deciphers, but is no reply envelope
    kBadResponseBody,     // a good envelope whose body does not decode
    kWrongRequestId,
    kWrongRequestName,
    kResultCode,          // the handler runs, then its result becomes `resultCode`/`message`
    kExtraExt,            // `ext` values added to the reply header ("pointCard")
  };
  struct Fault {
    FaultKind kind = FaultKind::kStatus502;
    std::string requestName;  // empty: any request
    int count = 1;            // requests it applies to
    std::chrono::milliseconds delay{0};
    int32_t resultCode = 0;
    std::string message;
    std::map<std::string, std::string> ext;

    static Fault of(FaultKind kind, std::string requestName = "", int count = 1) {
      Fault fault;
      fault.kind = kind;
      fault.requestName = std::move(requestName);
      fault.count = count;
      return fault;
    }
    static Fault delayed(std::chrono::milliseconds delay, std::string requestName = "", int count = 1) {
      Fault fault = of(FaultKind::kDelay, std::move(requestName), count);
      fault.delay = delay;
      return fault;
    }
    static Fault result(int32_t code, std::string message, std::string requestName = "") {
      Fault fault = of(FaultKind::kResultCode, std::move(requestName));
      fault.resultCode = code;
      fault.message = std::move(message);
      return fault;
    }
    static Fault extraExt(std::map<std::string, std::string> ext, std::string requestName = "") {
      Fault fault = of(FaultKind::kExtraExt, std::move(requestName));
      fault.ext = std::move(ext);
      return fault;
    }
  };

  // Result codes of the server's own refusals.
  static constexpr int32_t kSessionInvalid = 1002;
  static constexpr int32_t kSignInRefused = 1001;
  static constexpr int32_t kRoleRefused = 2001;
  static constexpr int32_t kUnknownRequest = 9404;

  // Loads the demo data (a failure is logged to stderr and leaves every request unanswered:
  // see isLoaded()).
  explicit MessageServer(Options options);
  ~MessageServer();

  MessageServer(const MessageServer&) = delete;
  MessageServer& operator=(const MessageServer&) = delete;

  // The "MessageBodyKey" text of the main bundle's configuration dictionary; none when absent.
  static std::optional<std::string> bodyKeyFromBundle();

  bool isLoaded() const { return data_.has_value(); }
  const DemoData& data() const { return *data_; }

  // Serves HTTP on 127.0.0.1:`port` (0: any free port). Returns the port, or 0 when it could not
  // start. "http://127.0.0.1:<port>" is the address for the client. "POST /faults/delay" on the
  // same port delays requests for tests that drive the real program (see listen()).
  int listen(int port = 0);
  // Stops serving and wakes delayed replies; nothing when not serving.
  void stop();
  int port() const { return port_; }

  void injectFault(Fault fault);
  void clearFaults();

  // What a mounted service answers: a result code, its message and the reply body.
  struct ServiceReply {
    int32_t code = 0;
    std::string message;
    std::shared_ptr<ProtocolStruct> body;
    // A session token of grantSession() that the reply hands out (its header carries it).
    std::optional<std::string> grantedToken = std::nullopt;
    // Values for the reply header's `ext` map ("pointCard": a credit reward's text).
    std::map<std::string, std::string> ext = {};
  };
  // A service mounted beside the built-in requests (the class circle, ...): asked, in the order
  // added, for a request that is none of those, with the request name, its encoded body and the
  // signed-in user; none when it does not serve the request. It may throw the struct's exception
  // for a body that does not decode.
  using Service = std::function<std::optional<ServiceReply>(const std::string& requestName, const std::string& body,
                                                            int64_t userId)>;
  // The request struct of type T in a service's `body`; throws the struct's exception for a body
  // that does not decode.
  template <class T>
  static std::shared_ptr<T> decodeRequest(const std::string& body) {
    auto request = std::make_shared<T>();
    request->decode(body);
    return request;
  }
  void addService(Service service);
  // Lets requests named `requestName` through without a session (registration, codes, a reset by
  // code); their service is called with user id 0.
  void allowWithoutSession(const std::string& requestName);

  // Account records that change while the server runs (registrations, new numbers, names,
  // avatars, passwords), kept by the account side; the demo data answers for what it leaves out.
  // Called on the server's worker threads.
  class AccountOverlay {
   public:
    virtual ~AccountOverlay() = default;
    virtual std::optional<DemoData::Account> account(uint64_t accountId) const = 0;
    virtual std::optional<DemoData::Account> accountNamed(const std::string& nameOrPhone) const = 0;
    // The record of role `userId`: `demo` (the demo data's, null for a role it lacks) with the
    // changes made since, or null when the role is unknown.
    virtual std::shared_ptr<QKLUserInfo> userInfo(int64_t userId, std::shared_ptr<QKLUserInfo> demo) const = 0;
  };
  // REQUIRES: called before listen(); `overlay` outlives the server's use of it.
  void setAccountOverlay(std::shared_ptr<const AccountOverlay> overlay);

  // The current record of a role (the overlay's when one is set); null when unknown.
  std::shared_ptr<QKLUserInfo> userInfo(int64_t userId) const;
  // Opens a session for `userId` of `accountId`; its token, for a service's reply to hand out.
  std::string grantSession(int64_t userId, uint64_t accountId) { return grant(userId, accountId); }

  // Answers one enciphered request body: the HTTP status and the reply body. Exposed for tests
  // and benchmarks that go without HTTP.
  struct Reply {
    int status = 200;
    std::string body;
  };
  Reply handle(const std::string& body);

  // Names and ids of the requests received, oldest first.
  std::vector<std::pair<std::string, int32_t>> received() const;
  // The user a session token belongs to.
  std::optional<int64_t> userForToken(const std::string& token) const;

 private:
  struct Session {
    int64_t userId = 0;
    uint64_t accountId = 0;
  };
  struct Outcome {
    int32_t code = 0;
    std::string message;
    std::shared_ptr<ProtocolStruct> body;
    std::optional<std::string> grantedToken = std::nullopt;  // set when the reply grants a session
    std::map<std::string, std::string> ext = {};             // the reply header's `ext` values
  };
  struct Context;

  std::optional<Fault> takeFault(const std::string& requestName);
  Outcome dispatch(const Context& context);
  Outcome signIn(const Context& context);
  Outcome switchUser(const Context& context);
  std::string grant(int64_t userId, uint64_t accountId);  // a new session token
  std::optional<DemoData::Account> accountWithId(uint64_t accountId) const;
  std::optional<DemoData::Account> accountNamed(const std::string& nameOrPhone) const;
  std::string encipher(const std::string& plain) const;
  // Waits up to `delay`, less when the server stops; false when it stopped.
  bool waitFor(std::chrono::milliseconds delay);

  const Options options_;
  const std::optional<DemoData> data_;
  const std::string key_;  // 24 bytes

  mutable std::mutex mutex_;
  std::deque<Fault> faults_;                                   // guarded by mutex_
  std::map<std::string, Session> sessions_;                    // guarded by mutex_: token -> session
  std::map<std::string, Session> refreshTokens_;               // guarded by mutex_
  std::map<uint64_t, int64_t> lastRole_;                       // guarded by mutex_: account -> user
  std::vector<std::pair<std::string, int32_t>> received_;      // guarded by mutex_
  std::vector<Service> services_;                              // guarded by mutex_
  std::shared_ptr<const AccountOverlay> overlay_;              // guarded by mutex_
  std::set<std::string> openRequests_;                         // guarded by mutex_
  bool stopping_ = false;                                      // guarded by mutex_
  std::condition_variable wake_;

  LoopbackServer server_;
  int port_ = 0;
};

}  // namespace qkl::devserver

#endif  // QKL_TOOLS_DEVSERVER_MESSAGESERVER_H_
