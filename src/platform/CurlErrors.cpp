/*
 * Builds the client's kURLErrorDomain errors. The curl mapping picks a URL error code and a fixed
 * message from the CURLcode, then passes them with a detail text to the general builder, which
 * attaches the request's address; cancellation takes the same route without a detail. Nothing is
 * kept between calls.
 */
#include "platform/CurlErrors.h"

namespace qkl {

Error urlError(int64_t code, const char* reason, const std::string& url,
               const std::string& detail) {
  Error error{kURLErrorDomain, code, reason, {}};
  error.userInfo["NSErrorFailingURLStringKey"] = url;
  // An empty detail leaves the key out, so a reader must expect it to be absent, as it is for a
  // cancelled task.
  if (!detail.empty()) error.userInfo["detail"] = detail;
  return error;
}

Error cancelledError(const std::string& url) {
  return urlError(kURLErrorCancelled, "cancelled", url);
}

Error urlErrorForCurlCode(const CurlLibrary& curl, int curlCode, const std::string& url,
                          const char* errorBuffer) {
  auto code = static_cast<CURLcode>(curlCode);
  std::string detail = (errorBuffer != nullptr && errorBuffer[0] != '\0')
                           ? std::string(errorBuffer)
                           : std::string(curl.easy_strerror(code));
  // Many curl codes share one URL error code below, so the number is kept in the text to tell them
  // apart: 55 and 56 (send and receive errors) both end as a lost connection.
  detail += " (curl " + std::to_string(static_cast<int>(code)) + ")";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      return urlError(kURLErrorTimedOut, "The request timed out.", url, detail);
    // A proxy name that fails to resolve lands here too, though the address in the error is still
    // the request's own.
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return urlError(kURLErrorCannotFindHost,
                      "A server with the specified hostname could not be found.", url, detail);
    case CURLE_COULDNT_CONNECT:
      return urlError(kURLErrorCannotConnectToHost, "Could not connect to the server.", url,
                      detail);
    case CURLE_PEER_FAILED_VERIFICATION:
      return urlError(kURLErrorServerCertificateUntrusted,
                      "The certificate for this server is invalid.", url, detail);
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
      return urlError(kURLErrorSecureConnectionFailed,
                      "An SSL error has occurred and a secure connection to the server cannot "
                      "be made.",
                      url, detail);
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
      return urlError(kURLErrorNetworkConnectionLost, "The network connection was lost.", url,
                      detail);
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
      return urlError(kURLErrorBadServerResponse, "The server returned a bad response.", url,
                      detail);
    // Codes without a case, such as CURLE_TOO_MANY_REDIRECTS (47), end here; then only the detail,
    // closing with "(curl 47)", tells the cause.
    default:
      return urlError(kURLErrorUnknown, "The request failed.", url, detail);
  }
}

}  // namespace qkl
