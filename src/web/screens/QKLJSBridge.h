#ifndef QKL_WEB_SCREENS_QKLJSBRIDGE_H_
#define QKL_WEB_SCREENS_QKLJSBRIDGE_H_

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <nlohmann/json.hpp>

#include "web/QKLJSBridgeHandlers.h"

class QWebChannel;
class QWebEnginePage;

namespace qkl {

// The message bridge between one page and the client. Pages see `window.QKLJSBridge` with
// callHandler(name, data, callback) and registerHandler(name, handler) in their top frame only;
// calls reach the client over a web channel that only the client's own script in that frame can
// reach (frames inside the page, of whatever origin, cannot), and each answer goes back to the
// page that asked, unless the page has navigated away meanwhile. The client calls page handlers
// with callHandler().
// Main thread only.
class QKLJSBridge final : public QObject {
  Q_OBJECT

 public:
  QKLJSBridge(QWebEnginePage* page, std::weak_ptr<QKLJSBridgeHost> host, std::unique_ptr<QKLJSBridgeHandlers> handlers);
  ~QKLJSBridge() override;

  // Calls the page's handler `name` (registered with registerHandler) with `data`.
  void callHandler(const QString& name, const nlohmann::json& data = nullptr);

  QKLJSBridgeHandlers& handlers() { return *handlers_; }

  // From the page: runs handler `name` with the JSON text `data` ("" when absent) and answers
  // callback `callbackId` (0: the page wants no answer).
  Q_INVOKABLE void call(const QString& name, const QString& data, int callbackId);

  // The script that gives pages the bridge, and the client's script that carries its calls to
  // the web channel.
  static QString pageScript();
  static QString relayScript();

 private:
  QPointer<QWebEnginePage> page_;
  std::weak_ptr<QKLJSBridgeHost> host_;
  std::unique_ptr<QKLJSBridgeHandlers> handlers_;
  QWebChannel* channel_;
};

}  // namespace qkl

#endif  // QKL_WEB_SCREENS_QKLJSBRIDGE_H_
