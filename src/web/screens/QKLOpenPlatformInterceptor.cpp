/*
 * Tests each request with the rules in NSURLProtocolCustom and redirects the ones that qualify to
 * a changed address. That address is remembered in handled_, so the redirected request is
 * recognised as marked when it arrives here in turn. A request that fails a test returns early and
 * goes on unchanged.
 */
#include "web/screens/QKLOpenPlatformInterceptor.h"

#include <QUrl>

#include "web/NSURLProtocolCustom.h"
#include "web/WebEnvironment.h"

namespace qkl {

QKLOpenPlatformInterceptor::QKLOpenPlatformInterceptor(std::shared_ptr<WebEnvironment> environment, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), environment_(std::move(environment)) {}

void QKLOpenPlatformInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QString address = info.requestUrl().toString(QUrl::FullyEncoded);
  bool marked = false;
  {
    // Removing the address makes a mark good for one request: a later request for the same address
    // is judged afresh.
    std::lock_guard lock(mutex_);
    marked = handled_.remove(address);
  }
  const auto kind = NSURLProtocolCustom::canInitWithRequest(*environment_, address.toStdString(), marked);
  if (kind != NSURLProtocolCustom::Kind::kConnect) return;
  // A navigation the client started (a load of its own, the history) has no initiator; a page
  // of an opaque origin has none either, but it cannot start these kinds.
  const QUrl initiator = info.initiator();
  const auto type = info.navigationType();
  const bool byClient = initiator.isEmpty() && (type == QWebEngineUrlRequestInfo::NavigationTypeTyped ||
                                                type == QWebEngineUrlRequestInfo::NavigationTypeBackForward ||
                                                type == QWebEngineUrlRequestInfo::NavigationTypeReload);
  if (!NSURLProtocolCustom::mayAddClientParameters(
          *environment_, info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame, byClient,
          initiator.toString(QUrl::FullyEncoded).toStdString())) {
    return;
  }
  const QUrl changed(QString::fromStdString(NSURLProtocolCustom::changeRequset(address.toStdString(),
                                                                              environment_->state())),
                     QUrl::StrictMode);
  if (!changed.isValid()) return;
  {
    // The mark must be in place before redirect(), in the same fully encoded form the lookup uses,
    // or the returning request would not match.
    std::lock_guard lock(mutex_);
    handled_.insert(changed.toString(QUrl::FullyEncoded));
  }
  info.redirect(changed);
}

}  // namespace qkl
