#ifndef QKL_IM_XMPP_STROPHECONNECTION_H_
#define QKL_IM_XMPP_STROPHECONNECTION_H_

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "im/XmlNode.h"
#include "im/XmppStream.h"

namespace qkl {

// One XMPP client connection over libstrophe, on an I/O thread of its own. libstrophe is called on
// that thread only; the owner talks to it with plain data (XmlNode) through a command queue, and
// a command wakes the thread at once (an eventfd polled beside the connection's socket), so a
// send leaves without waiting for a poll interval. What happens on the connection is reported
// through Events, called on the I/O thread: the owner moves them to its own thread.
//
// libstrophe's log is kept at warnings (its debug output holds the authentication exchange and
// every stanza); warnings are logged without stanza content.
class StropheConnection final : public XmppStream {
 public:
  explicit StropheConnection(Events events);
  // Stops the thread; a connection still up is dropped without a goodbye.
  ~StropheConnection() override;

  StropheConnection(const StropheConnection&) = delete;
  StropheConnection& operator=(const StropheConnection&) = delete;

  void connect(Settings settings) override;
  void disconnect() override;
  void abort() override;
  void send(XmlNode stanza) override;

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

// A new StropheConnection as an XmppStream (the factory of tests and of the program's module).
std::unique_ptr<XmppStream> makeStropheStream(XmppStream::Events events);

}  // namespace qkl

#endif  // QKL_IM_XMPP_STROPHECONNECTION_H_
