#ifndef QKL_WEB_SCREENS_QKLOPENPLATFORMINTERCEPTOR_H_
#define QKL_WEB_SCREENS_QKLOPENPLATFORMINTERCEPTOR_H_

#include <QSet>
#include <QString>
#include <QWebEngineUrlRequestInterceptor>
#include <memory>
#include <mutex>

namespace qkl {

class WebEnvironment;

// One browser's interception of its page's requests: open-platform connect requests that
// navigate the top frame, started by the client or by a trusted page, are sent on with the client
// parameters added (once: the address it made is not taken again). Installed
// on one page only, so closing a browser stops only its own interception.
// Thread-safe: the engine may call interceptRequest() on its own threads.
class QKLOpenPlatformInterceptor final : public QWebEngineUrlRequestInterceptor {
  Q_OBJECT

 public:
  QKLOpenPlatformInterceptor(std::shared_ptr<WebEnvironment> environment, QObject* parent);

  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::shared_ptr<WebEnvironment> environment_;
  std::mutex mutex_;
  QSet<QString> handled_;  // addresses this interceptor made, taken out when they come back
};

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_QKLOPENPLATFORMINTERCEPTOR_H_
