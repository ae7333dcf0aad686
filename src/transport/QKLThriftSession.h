#ifndef QKL_TRANSPORT_QKLTHRIFTSESSION_H_
#define QKL_TRANSPORT_QKLTHRIFTSESSION_H_

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "foundation/Signal.h"
#include "protocol/common/CommonTypes.h"
#include "protocol/common/ProtocolStruct.h"
#include "transport/QKLSessionAccount.h"
#include "transport/QKLSessionUI.h"
#include "transport/QNAnalysisReporter.h"

using QKLResponseSignal = qkl::Signal<std::shared_ptr<qkl::ProtocolStruct>>;

class QKLThriftURLSession;

// The one road from the client to the message server. sendHttpRequest() wraps a request struct
// in the envelope with a fresh header, posts it enciphered, checks the reply envelope, decodes the
// reply body into the request's response struct, keeps the session cookie up to date after
// sign-in, role-switch and registration replies, records request statistics and maps the
// server's result code to a value or an error (forcing a new sign-in when the session is no
// longer valid). Every side effect of a reply (cookie, statistics, re-login flag and alert, credit
// tip) happens before its value or error is delivered. The client core owns one; tests make
// their own.
//
// Thread rule: sendHttpRequest() may be called on any thread; its signal's events arrive on the
// main queue installed when it is subscribed (REQUIRES: one is installed), the events of one
// reply in one task. A subscription encodes the request struct at once; its header, fingerprint
// and envelope are made when the post starts, and replies are deciphered, decoded and handled,
// on the transport's callback queue. The request-id counter and the table of pending fingerprints are guarded by one mutex;
// the re-login flag is atomic; the collaborators are read under their own lock. Exchanges keep
// what they need, so a reply may still arrive after the session is gone.
class QKLThriftSession {
 public:
  // Result codes of the session's own errors.
  static constexpr int64_t kEmptyRequestNameCode = -3;
  static constexpr int64_t kNoDataCode = -1;
  static constexpr int64_t kMismatchCode = -2;
  static constexpr int64_t kBadBodyCode = 1;
  static constexpr int64_t kInvalidRequestCode = -4;  // a required field of the request is not set

  // What the session works with. None of the collaborators means: nobody signed in, nothing
  // shown, nothing recorded.
  struct Environment {
    // The enciphered post. REQUIRES: not null.
    std::shared_ptr<QKLThriftURLSession> urlSession;
    std::shared_ptr<QKLSessionAccount> account;
    std::shared_ptr<QKLSessionUI> ui;
    std::shared_ptr<QNAnalysisReporter> analysis;
    // Replaces every request's time-out (tests of time-outs that cannot wait half a minute).
    std::optional<double> timeout;
  };

  explicit QKLThriftSession(Environment environment);
  // Lets go of the collaborators; replies that arrive later are delivered without touching them.
  ~QKLThriftSession();

  QKLThriftSession(const QKLThriftSession&) = delete;
  QKLThriftSession& operator=(const QKLThriftSession&) = delete;

  // The running client core's session. REQUIRES: a core is running.
  static QKLThriftSession& sharedSession();

  // Each subscription sends one request and then delivers the decoded response struct (nullptr
  // when the reply body is empty or the request has no response class) and completes, or fails
  // with one error. Disposing a subscription cancels its HTTP exchange. The statistics clock
  // starts at this call, not at subscription.
  QKLResponseSignal sendHttpRequest(std::shared_ptr<qkl::ProtocolStruct> request) const;

  // sendHttpRequest() with the value cast to the expected response class (nullptr when it is not).
  template <class Rsp>
  qkl::Signal<std::shared_ptr<Rsp>> send(std::shared_ptr<qkl::ProtocolStruct> request) const {
    return sendHttpRequest(std::move(request)).map([](const std::shared_ptr<qkl::ProtocolStruct>& value) {
      return std::dynamic_pointer_cast<Rsp>(value);
    });
  }

  // The road of a socket transport the client does not speak yet: sends nothing, returns none.
  static std::optional<QKLResponseSignal> sendSocketRequest(std::shared_ptr<qkl::ProtocolStruct> request);

  // The envelope of `request`: a new header (see createHeader), command id 75, the request name
  // and the encoded body; a sign-in request carries empty tokens whatever the cookie holds.
  // Throws the struct's TProtocolException when a required field is not set.
  std::shared_ptr<QKLRequest> createRequest(const qkl::ProtocolStruct& request) const;
  // A new header: the next request id, the client's and device's parts, the session cookie's
  // values and the configured application id and key.
  std::shared_ptr<QKLHeader> createHeader() const;

  // Seconds before a request of `requestName` times out: 120 for "GetAddressBookReq", else 30.
  static double timeoutForRequestName(const std::string& requestName);

  // The request name followed by the lower-case hex MD5 of the envelope's body.
  std::string fpForRequest(const QKLRequest& request) const;
  // Gives `request` the id of an identical request sent earlier that has not succeeded (pending,
  // or failed in any way), or records its id for later ones. Does nothing for an envelope without
  // a body. Returns the envelope's fingerprint.
  //
  // A success forgets its fingerprint. The table is bounded: a fingerprint older than
  // kFingerprintLifetime no longer counts, and past kFingerprintCapacity the oldest goes first.
  std::string fixRequestID(QKLRequest& request);
  // Number of fingerprints on record.
  size_t pendingRequestCount() const;

  static constexpr size_t kFingerprintCapacity = 1024;
  static constexpr std::chrono::hours kFingerprintLifetime{24};

  // No re-login alert is shown until an alert's button clears the flag again.
  void disableAlertOnce();

  // Collaborators installed later than the session (the screens come up after the core).
  void setUI(std::shared_ptr<QKLSessionUI> ui);
  void setAnalysis(std::shared_ptr<QNAnalysisReporter> analysis);

  struct State;  // what the session shares with its exchanges; defined in the source

 private:
  const std::shared_ptr<State> state_;
};

#endif  // QKL_TRANSPORT_QKLTHRIFTSESSION_H_
