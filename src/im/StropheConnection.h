#ifndef QKL_IM_STROPHECONNECTION_H_
#define QKL_IM_STROPHECONNECTION_H_

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "im/XmlNode.h"

namespace qkl {

// One XMPP client connection over libstrophe, on an I/O thread of its own. libstrophe is called on
// that thread only; the owner talks to it with plain data (XmlNode) through a command queue, and
// a command wakes the thread at once (an eventfd polled beside the connection's socket), so a
// send leaves without waiting for a poll interval. What happens on the connection is reported
// through Events, called on the I/O thread: the owner moves them to its own thread.
//
// libstrophe's log is kept at warnings (its debug output holds the authentication exchange and
// every stanza); warnings are logged without stanza content.
class StropheConnection {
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

  explicit StropheConnection(Events events);
  // Stops the thread; a connection still up is dropped without a goodbye.
  ~StropheConnection();

  StropheConnection(const StropheConnection&) = delete;
  StropheConnection& operator=(const StropheConnection&) = delete;

  // Connects (dropping any connection up). The outcome comes as connected or disconnected.
  void connect(Settings settings);
  // Closes the stream; disconnected(kRequested) follows unless nothing was connected.
  void disconnect();
  // Drops the socket at once, as a lost network would (keep-alive failures).
  void abort();
  // Queues a stanza on the current stream; dropped when no stream is up.
  void send(XmlNode stanza);

  // The I/O thread's own state (libstrophe's context and connection).
  struct Io;

 private:
  void post(std::function<void(Io&)> command);
  void run();

  Events events_;
  int wakeFd_ = -1;
  std::mutex mutex_;
  std::deque<std::function<void(Io&)>> commands_;  // guarded by mutex_
  std::atomic<bool> stopping_{false};
  std::unique_ptr<Io> io_;  // used on the I/O thread only
  std::thread thread_;
};

}  // namespace qkl

#endif  // QKL_IM_STROPHECONNECTION_H_
