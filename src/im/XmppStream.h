#ifndef QKL_IM_XMPPSTREAM_H_
#define QKL_IM_XMPPSTREAM_H_

#include <functional>
#include <memory>
#include <string>

#include "im/XmlNode.h"

namespace qkl {

// One XMPP client stream as the IM client drives it. The implementation over libstrophe lives in
// a library of its own (im/xmpp/), which the program loads with the first chat connection: a
// start then maps neither libstrophe nor the TLS and XML libraries it needs.
//
// Events are called on the stream's own thread: the owner moves them to its own thread.
class XmppStream {
 public:
  enum class EndReason {
    kRequested,     // disconnect() was called
    kConflict,      // another session took over the resource
    kAuthFailed,    // the server refused the credentials
    kNetwork,       // the connection failed or was lost
  };
  struct Events {
    std::function<void(const std::string& boundJid)> connected;
    std::function<void(EndReason reason)> disconnected;
    std::function<void(XmlNode stanza)> stanza;
  };
  struct Settings {
    std::string jid;       // user@domain/resource
    std::string password;  // never logged
    std::string host;
    unsigned short port = 5222;
    bool requireTls = true;
  };

  virtual ~XmppStream() = default;

  // Connects (dropping any connection up). The outcome comes as connected or disconnected.
  virtual void connect(Settings settings) = 0;
  // Closes the stream; disconnected(kRequested) follows unless nothing was connected.
  virtual void disconnect() = 0;
  // Drops the socket at once, as a lost network would (keep-alive failures).
  virtual void abort() = 0;
  // Queues a stanza on the current stream; dropped when no stream is up.
  virtual void send(XmlNode stanza) = 0;
};

// Makes a stream that reports to `events`; nullptr when no XMPP library can be had (the caller
// treats that as an unreachable server).
using XmppStreamFactory = std::function<std::unique_ptr<XmppStream>(XmppStream::Events)>;

}  // namespace qkl

#endif  // QKL_IM_XMPPSTREAM_H_
