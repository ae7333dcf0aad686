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

// The one road from the client to the message server. sendHttpRequest() wraps a request struct
// in the envelope with a fresh header, posts it enciphered, checks the reply envelope, decodes the
// reply body into the request's response struct, keeps the session cookie up to date after
// sign-in, role-switch and registration replies, records request statistics and maps the
// server's result code to a value or an error (forcing a new sign-in when the session is no
// longer valid).
//
// Thread rule: sendHttpRequest() may be called on any thread; its signal's events arrive on the
// main queue (REQUIRES: one is installed). Replies are handled on the transport's callback
// queue. The request-id counter and the table of pending fingerprints are guarded by one mutex;
// the re-login flag is atomic; the installed collaborators are read under their own lock.
class QKLThriftSession {
 public:
  // Result codes of the session's own errors.
  static constexpr int64_t kEmptyRequestNameCode = -3;
  static constexpr int64_t kNoDataCode = -1;
  static constexpr int64_t kMismatchCode = -2;
  static constexpr int64_t kBadBodyCode = 1;
  static constexpr int64_t kInvalidRequestCode = -4;  // a required field of the request is not set

  // Each subscription sends one request and then delivers the decoded response struct (nullptr
  // when the reply body is empty or the request has no response class) and completes, or fails
  // with one error. Disposing a subscription cancels its HTTP exchange. The statistics clock
  // starts at this call, not at subscription.
  static QKLResponseSignal sendHttpRequest(std::shared_ptr<qkl::ProtocolStruct> request);

  // sendHttpRequest() with the value cast to the expected response class (nullptr when it is not).
  template <class Rsp>
  static qkl::Signal<std::shared_ptr<Rsp>> send(std::shared_ptr<qkl::ProtocolStruct> request) {
    return sendHttpRequest(std::move(request)).map([](const std::shared_ptr<qkl::ProtocolStruct>& value) {
      return std::dynamic_pointer_cast<Rsp>(value);
    });
  }

  // The envelope of `request`: a new header (see createHeader), command id 75, the request name
  // and the encoded body; a sign-in request carries empty tokens whatever the cookie holds.
  // Throws the struct's TProtocolException when a required field is not set.
  static std::shared_ptr<QKLRequest> createRequest(const qkl::ProtocolStruct& request);
  // A new header: the next request id, the client's and device's parts, the session cookie's
  // values and the configured application id and key.
  static std::shared_ptr<QKLHeader> createHeader();

  // Seconds before a request of `requestName` times out: 120 for "GetAddressBookReq", else 30.
  static double timeoutForRequestName(const std::string& requestName);

  // The process's session, which keeps the pending fingerprints.
  static QKLThriftSession& sharedSession();

  // The request name followed by the lower-case hex MD5 of the envelope's body.
  std::string fpForRequest(const QKLRequest& request) const;
  // Gives `request` the id of a pending identical request, or records its id for later ones.
  // Does nothing for an envelope without a body. Returns the envelope's fingerprint.
  std::string fixRequestID(QKLRequest& request);
  // Number of fingerprints on record.
  size_t pendingRequestCount() const;

  // No re-login alert is shown until an alert's button clears the flag again.
  static void disableAlertOnce();

  // Collaborators; none installed means: nobody signed in, nothing shown, nothing recorded.
  static void setAccount(std::shared_ptr<QKLSessionAccount> account);
  static void setUI(std::shared_ptr<QKLSessionUI> ui);
  static void setAnalysis(std::shared_ptr<QNAnalysisReporter> analysis);

  // Replaces every request's time-out (tests of time-outs that cannot wait half a minute);
  // none restores the normal ones.
  static void setTimeoutForTesting(std::optional<double> seconds);

  // Counter back to 1, no fingerprints, flag cleared, collaborators removed, normal time-outs.
  static void resetForTesting();

 private:
  struct Exchange;
  static void handleReply(const std::shared_ptr<Exchange>& exchange, std::optional<std::string> data,
                          std::optional<qkl::Error> error);
  static void scheduleReloginAlert();

  int32_t takeRequestId();
  // Forgets `fingerprint` when it still stands for `requestId`.
  void forget(const std::string& fingerprint, int32_t requestId);

  mutable std::mutex mutex_;
  int32_t nextRequestId_ = 1;                      // guarded by mutex_
  std::map<std::string, int32_t> requestIDMap_;   // guarded by mutex_
  std::atomic<bool> reloginPending_{false};
};

#endif  // QKL_TRANSPORT_QKLTHRIFTSESSION_H_
