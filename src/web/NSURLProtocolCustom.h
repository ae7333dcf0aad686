#ifndef QKL_WEB_NSURLPROTOCOLCUSTOM_H_
#define QKL_WEB_NSURLPROTOCOLCUSTOM_H_

#include <optional>
#include <string>

#include "web/WebEnvironment.h"
#include "web/WebFileRegistry.h"

namespace qkl {

// The rules of the browser's request interception, apart from the web engine that applies them:
// which requests it takes, the client parameters it adds to open-platform connect requests, and
// the answer of the app scheme "qkl".
// Stateless; thread-safe.
class NSURLProtocolCustom {
 public:
  enum class Kind { kNone, kAppScheme, kConnect };

  // What the interception does with `url`: serve it from the app scheme, add the client
  // parameters, or let it pass. A request it already handled (`marked`) passes.
  static Kind canInitWithRequest(const WebEnvironment& environment, const std::string& url, bool marked);

  // Whether a connect request may carry the client parameters (the session token among them):
  // only a navigation of the top frame that the client started itself (a load of its own, the
  // history) or that a trusted page started (`initiator`, the origin of the page that started
  // it). Frames and sub-resources of any page, and navigations that other pages start, get none.
  static bool mayAddClientParameters(const WebEnvironment& environment, bool topFrameNavigation, bool startedByClient,
                                     const std::string& initiator);

  // `url` with "appId", "appKey", "userId", "versionCode", "buildNum" and "token" appended to its
  // query (after "?" or "&"), keys and values percent-encoded so that no value can add or end a
  // parameter. Parameters already present stay. Without a signed-in user the user id is 0 and the
  // token empty.
  static std::string changeRequset(const std::string& url, const WebClientState& state);

  // Percent-encodes every byte of `text` other than the unreserved ones (RFC 3986).
  static std::string percentEncode(const std::string& text);

  struct AppSchemeAnswer {
    int status = 200;
    std::string contentType = "image/png";
    std::string body;
  };
  // The answer to app-scheme address `url`: the content of the file filed under the address's
  // host in `files`, or none (a refusal) when the host names no such file, or the address has
  // a path, query or user part. Only files the client made can be served.
  static std::optional<AppSchemeAnswer> appSchemeAnswer(const WebFileRegistry& files, const std::string& url);
};

}  // namespace qkl

#endif  // QKL_WEB_NSURLPROTOCOLCUSTOM_H_
