/*
 * Holds the process-wide engine set-up: the app scheme, one lazily made profile and the payment
 * apps, while environment and certificate calls pass straight on to WebBrowserShared. The scheme
 * has to be registered before the profile is made, as Qt fixes its schemes when the engine starts.
 * After that, requests for the scheme reach the handler installed on the profile, which answers
 * them from memory.
 */
#include "web/screens/QKLWebProfile.h"

#include <QBuffer>
#include <QSslCertificate>
#include <QWebEngineCertificateError>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>

#include "web/NSURLProtocolCustom.h"
#include "web/PaymentApps.h"
#include "web/WebBrowserShared.h"
#include "web/WebEnvironment.h"
#include "web/WebFileRegistry.h"

namespace qkl {
namespace {

// Serves app-scheme addresses from the files the client made; anything else fails as not found.
class AppSchemeHandler final : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override {
    const auto answer = NSURLProtocolCustom::appSchemeAnswer(
        WebFileRegistry::shared(), job->requestUrl().toString(QUrl::FullyEncoded).toStdString());
    if (!answer) {
      job->fail(QWebEngineUrlRequestJob::UrlNotFound);
      return;
    }
    // The job reads the buffer after this method has returned, so the buffer lives on the heap and
    // is a child of the job, which deletes it.
    auto* buffer = new QBuffer(job);
    buffer->setData(QByteArray::fromStdString(answer->body));
    buffer->open(QIODevice::ReadOnly);
    job->reply(QByteArray::fromStdString(answer->contentType), buffer);
  }
};

struct State {
  std::shared_ptr<PaymentApps> payments = std::make_shared<LinuxPaymentApps>();
  QWebEngineProfile* profile = nullptr;
};

State& state() {
  static State s;
  return s;
}

}  // namespace

void QKLWebProfile::registerSchemes() {
  // Qt returns a scheme with an empty name for one that is not registered, so a name here means an
  // earlier call did the work.
  if (!QWebEngineUrlScheme::schemeByName("qkl").name().isEmpty()) return;
  QWebEngineUrlScheme scheme("qkl");
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme);
  QWebEngineUrlScheme::registerScheme(scheme);
}

QWebEngineProfile* QKLWebProfile::shared() {
  State& s = state();
  if (s.profile == nullptr) {
    s.profile = new QWebEngineProfile();  // off the record; lives as long as the process
    s.profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // Installing does not pass ownership to the profile; the parent given here ties the handler's
    // life to it.
    s.profile->installUrlSchemeHandler("qkl", new AppSchemeHandler(s.profile));
  }
  return s.profile;
}

std::shared_ptr<WebEnvironment> QKLWebProfile::environment() { return WebBrowserShared::environment(); }
void QKLWebProfile::setEnvironment(std::shared_ptr<WebEnvironment> environment) {
  WebBrowserShared::setEnvironment(std::move(environment));
}
std::shared_ptr<PaymentApps> QKLWebProfile::paymentApps() { return state().payments; }
void QKLWebProfile::setPaymentApps(std::shared_ptr<PaymentApps> payments) { state().payments = std::move(payments); }

void QKLWebProfile::setTrustedCertificate(const QByteArray& pem) {
  WebBrowserShared::setTrustedCertificatePem(pem.toStdString());
}

// Needs both a presented chain and a stored certificate. The stored PEM may hold several
// certificates, and one of them must equal the first of the chain, the server's own; a match with
// an issuer further up does not count.
bool QKLWebProfile::accepts(const QWebEngineCertificateError& error) {
  const auto chain = error.certificateChain();
  if (chain.isEmpty()) return false;
  const std::string pem = WebBrowserShared::trustedCertificatePem();
  if (pem.empty()) return false;
  return QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem).contains(chain.front());
}

}  // namespace qkl
