#ifndef QKL_WEB_WEBENVIRONMENT_H_
#define QKL_WEB_WEBENVIRONMENT_H_

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace qkl {

// The signed-in user as web pages may see it.
struct WebUser {
  int64_t userId = 0;
  std::string nickName;
  std::string avatarURL;
  int32_t role = 0;
  std::optional<std::string> tag;
  std::string classNames;
  int64_t schoolId = 0;
  std::string schoolName;
  std::string accountName;
  int64_t accountId = 0;
};

// What the bridge and the request interception read about the client at the moment of a call.
struct WebClientState {
  std::optional<WebUser> user;       // none while nobody is signed in
  std::optional<std::string> token;  // the current cookie's token
  std::string appId;
  std::string appKey;
  int64_t versionCode = 0;
  int64_t buildNum = 0;
  std::string qua;
};

// Deployment values of the in-app browser: which hosts are trusted with the session token and
// payments, and where the open platform's connect requests go.
struct WebSettings {
  // Hosts whose https pages may read the user, the token and start payments (exact, lower case).
  std::vector<std::string> allowedHosts;
  // Open-platform hosts (production first, then development); a connect request is
  // "https://" host "/connect..." on one of them, and gets the client parameters.
  std::vector<std::string> openPlatformHosts;
  // The merchant ids that payment orders must name (WeChat app id and partner id, Alipay
  // partner id); none refuses every order of that kind.
  std::optional<std::string> wxAppId;
  std::optional<std::string> wxPartnerId;
  std::optional<std::string> aliPartner;
};

// The browser's view of the client: settings and the current client state, both read under one
// lock so that the URL-loading threads see a consistent pair.
// Thread-safe.
class WebEnvironment {
 public:
  using StateSource = std::function<WebClientState()>;

  WebEnvironment(WebSettings settings, StateSource source);

  WebSettings settings() const;
  void setSettings(WebSettings settings);
  // The client state now. The source runs under the lock; it must not call back into this.
  WebClientState state() const;

  // True for an https address whose host is on the allowed list. Other schemes, http included,
  // and addresses without a host are not trusted.
  bool isTrustedPage(const std::string& url) const;
  // True for an https address on an open-platform host whose path begins with "/connect".
  bool isConnectRequest(const std::string& url) const;

 private:
  mutable std::mutex mutex_;
  WebSettings settings_;
  StateSource source_;
};

// Parts of an absolute address, as far as the browser needs them. Scheme and host come back in
// lower case; a malformed address gives empty parts.
struct WebAddress {
  std::string scheme;
  std::string host;
  std::string path;   // from the first "/" after the authority up to "?" or "#"
  bool hasUserInfo = false;

  static WebAddress parse(const std::string& url);
};

}  // namespace qkl

#endif  // QKL_WEB_WEBENVIRONMENT_H_
