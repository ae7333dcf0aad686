#include "web/screens/QKLJSBridge.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include "foundation/Log.h"

namespace qkl {
namespace {

QString jsonLiteral(const nlohmann::json& value) {
  // ASCII only: the text goes into a script.
  return QString::fromStdString(value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace));
}

// The page's side, in the page's own world and its top frame only: calls go out as events on the
// document, which the relay below hears; answers come back through _answer.
constexpr const char* kShim = R"JS(
(function() {
  if (window.QKLJSBridge) return;
  var pending = {}, nextId = 1, handlers = {};
  function send(name, data, callback) {
    var id = 0;
    if (typeof callback === 'function') { id = nextId++; pending[id] = callback; }
    var text = data === undefined ? '' : JSON.stringify(data);
    document.dispatchEvent(new CustomEvent('qkljsbridgecall', {detail: JSON.stringify([String(name), text, id])}));
  }
  window.QKLJSBridge = {
    callHandler: function(name, data, callback) {
      if (typeof data === 'function') { callback = data; data = undefined; }
      send(name, data, callback);
    },
    registerHandler: function(name, handler) { handlers[name] = handler; },
    _answer: function(id, value) { var cb = pending[id]; delete pending[id]; if (cb) cb(value); },
    _dispatch: function(name, value) { var h = handlers[name]; if (h) h(value, function() {}); }
  };
})();
)JS";

// The client's side of the top frame, in a world of its own: only it reaches the web channel. Page
// scripts, and frames of any origin inside the page, have no way to it; a frame cannot send
// events to the top frame's document unless it is of the same origin as the page.
constexpr const char* kRelay = R"JS(
(function() {
  if (window.qklBridgeRelay) return;
  window.qklBridgeRelay = true;
  var queue = [], remote = null;
  document.addEventListener('qkljsbridgecall', function(event) {
    var call;
    try { call = JSON.parse(event.detail); } catch (e) { return; }
    if (!Array.isArray(call) || call.length !== 3) return;
    call = [String(call[0]), String(call[1]), Number(call[2]) | 0];
    if (remote) remote.call(call[0], call[1], call[2]); else queue.push(call);
  });
  function connect() {
    if (remote || !window.qt || !qt.webChannelTransport) return;
    new QWebChannel(qt.webChannelTransport, function(channel) {
      remote = channel.objects.qklBridge;
      queue.forEach(function(q) { remote.call(q[0], q[1], q[2]); });
      queue = [];
      document.dispatchEvent(new Event('QKLJSBridgeReady'));
    });
  }
  connect();
  if (!remote) document.addEventListener('DOMContentLoaded', connect);
})();
)JS";

void insertScript(QWebEnginePage* page, const QString& name, const QString& source, quint32 world) {
  QWebEngineScript script;
  script.setName(name);
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);
}

}  // namespace

QKLJSBridge::QKLJSBridge(QWebEnginePage* page, std::weak_ptr<QKLJSBridgeHost> host,
                         std::unique_ptr<QKLJSBridgeHandlers> handlers)
    : QObject(page), page_(page), host_(std::move(host)), handlers_(std::move(handlers)), channel_(new QWebChannel(this)) {
  handlers_->setHost(host_);
  channel_->registerObject(QStringLiteral("qklBridge"), this);
  page->setWebChannel(channel_, QWebEngineScript::ApplicationWorld);
  insertScript(page, QStringLiteral("QKLJSBridge"), pageScript(), QWebEngineScript::MainWorld);
  insertScript(page, QStringLiteral("QKLJSBridgeRelay"), relayScript(), QWebEngineScript::ApplicationWorld);
}

QKLJSBridge::~QKLJSBridge() = default;

QString QKLJSBridge::pageScript() { return QString::fromUtf8(kShim); }

QString QKLJSBridge::relayScript() {
  static const QString script = [] {
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    QString text;
    if (file.open(QIODevice::ReadOnly)) text = QString::fromUtf8(file.readAll());
    return text + QString::fromUtf8(kRelay);
  }();
  return script;
}

void QKLJSBridge::call(const QString& name, const QString& data, int callbackId) {
  auto host = host_.lock();
  if (!host || !page_) return;
  nlohmann::json value = nullptr;
  if (!data.isEmpty()) {
    value = nlohmann::json::parse(data.toStdString(), nullptr, false);
    if (value.is_discarded()) value = nullptr;
  }
  const QUrl askedBy = page_->url();
  QPointer<QWebEnginePage> page = page_;
  auto answer = [page, askedBy, callbackId](const nlohmann::json& reply) {
    // A page that has gone meanwhile must not read what was meant for the one that asked.
    if (!page || callbackId <= 0 || page->url() != askedBy) return;
    page->runJavaScript(QStringLiteral("window.QKLJSBridge && window.QKLJSBridge._answer(%1, %2);")
                            .arg(callbackId)
                            .arg(jsonLiteral(reply)));
  };
  if (!handlers_->call(*host, name.toStdString(), value, askedBy.toString(QUrl::FullyEncoded).toStdString(), answer)) {
    QKL_LOG_DEBUG("page message without a handler: {}", name.toStdString());
    answer(nlohmann::json("QKLJSBridge: no handler"));
  }
}

void QKLJSBridge::callHandler(const QString& name, const nlohmann::json& data) {
  if (!page_) return;
  page_->runJavaScript(QStringLiteral("window.QKLJSBridge && window.QKLJSBridge._dispatch(%1, %2);")
                           .arg(jsonLiteral(name.toStdString()))
                           .arg(jsonLiteral(data)));
}

}  // namespace qkl
