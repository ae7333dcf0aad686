#ifndef QKL_WEB_WEBBROWSERSHARED_H_
#define QKL_WEB_WEBBROWSERSHARED_H_

#include <memory>
#include <mutex>
#include <string>

#include "web/WebEnvironment.h"

namespace qkl {

// What every in-app browser of the process shares and the application sets at start-up, before
// the web engine is loaded: the environment the bridge and the interception read, and the one
// server certificate (PEM) that https pages may present unsigned.
// Thread-safe.
class WebBrowserShared {
 public:
  // Never null: an environment that trusts nothing and sees no client until one is set.
  static std::shared_ptr<WebEnvironment> environment();
  static void setEnvironment(std::shared_ptr<WebEnvironment> environment);

  // Empty: no certificate is trusted beyond the system's authorities.
  static std::string trustedCertificatePem();
  static void setTrustedCertificatePem(std::string pem);
};

}  // namespace qkl

#endif  // QKL_WEB_WEBBROWSERSHARED_H_
