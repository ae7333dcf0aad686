#ifndef QKL_WEB_SCREENS_QKLWEBPROFILE_H_
#define QKL_WEB_SCREENS_QKLWEBPROFILE_H_

#include <QByteArray>
#include <memory>

class QWebEngineCertificateError;
class QWebEngineProfile;

namespace qkl {

class WebEnvironment;
class PaymentApps;

// The web engine set-up every in-app browser shares: the "qkl" app scheme (registered before
// any engine class exists), one profile with the app-scheme handler, the environment the bridge
// and the interception read (kept by WebBrowserShared, which the application fills before the
// engine is loaded), and the payment apps.
// Main thread only.
class QKLWebProfile {
 public:
  // A second call does nothing. REQUIRES: no engine class exists yet.
  static void registerSchemes();

  // The shared profile, made on first use (in memory only: pages keep no cookies or caches on
  // disk). REQUIRES: a QApplication exists.
  static QWebEngineProfile* shared();

  static std::shared_ptr<WebEnvironment> environment();
  static void setEnvironment(std::shared_ptr<WebEnvironment> environment);
  static std::shared_ptr<PaymentApps> paymentApps();
  static void setPaymentApps(std::shared_ptr<PaymentApps> payments);

  // A server certificate (PEM) that https pages may present although no system authority signed
  // it: the development server's. Every other certificate error is refused.
  static void setTrustedCertificate(const QByteArray& pem);
  static bool accepts(const QWebEngineCertificateError& error);
};

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_QKLWEBPROFILE_H_
