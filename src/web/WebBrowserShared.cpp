/*
 * Keeps the process-wide environment and certificate text in one lazily built state behind a
 * mutex. Getters return copies made under the lock, so a caller's environment stays alive after a
 * replacement.
 */
#include "web/WebBrowserShared.h"

namespace qkl {
namespace {

struct State {
  std::mutex mutex;
  std::shared_ptr<WebEnvironment> environment = std::make_shared<WebEnvironment>(WebSettings{}, nullptr);
  std::string pem;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

std::shared_ptr<WebEnvironment> WebBrowserShared::environment() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.environment;
}

void WebBrowserShared::setEnvironment(std::shared_ptr<WebEnvironment> environment) {
  // Null is replaced by an empty environment, which keeps environment() from ever returning null.
  if (!environment) environment = std::make_shared<WebEnvironment>(WebSettings{}, nullptr);
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.environment = std::move(environment);
}

std::string WebBrowserShared::trustedCertificatePem() {
  State& s = state();
  std::lock_guard lock(s.mutex);
  return s.pem;
}

void WebBrowserShared::setTrustedCertificatePem(std::string pem) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  s.pem = std::move(pem);
}

}  // namespace qkl
