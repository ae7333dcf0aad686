#ifndef QKL_TOOLS_IMSERVER_IMPEER_H_
#define QKL_TOOLS_IMSERVER_IMPEER_H_

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "im/xmpp/StropheConnection.h"
#include "im/XmlNode.h"

namespace qkl::imserver {

// A bare XMPP session for tests, benchmarks and provisioning: libstrophe through
// StropheConnection, with blocking waits instead of a main queue. Thread-safe.
class ImPeer {
 public:
  using Clock = std::chrono::steady_clock;

  ImPeer();
  ~ImPeer();

  // Signs in as node@domain/resource; false when refused or unreachable within `timeout`.
  bool connect(const std::string& host, unsigned short port, const std::string& jid, const std::string& password,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));
  void disconnect();
  bool connected() const;
  // Why the last session ended (kNetwork while none ended).
  StropheConnection::EndReason endReason() const;
  bool waitEnded(std::chrono::milliseconds timeout);

  void send(XmlNode stanza);
  // Sends an iq (an id is given) and waits for its answer; none on time-out.
  std::optional<XmlNode> iq(XmlNode stanza, std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // The next received message stanza, in order; none on time-out.
  std::optional<XmlNode> nextMessage(std::chrono::milliseconds timeout = std::chrono::seconds(10));
  size_t pendingMessages() const;
  // Available presence (the server then routes messages to the bare JID here).
  void available();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  bool up_ = false;
  bool ended_ = false;
  StropheConnection::EndReason reason_ = StropheConnection::EndReason::kNetwork;
  std::deque<XmlNode> messages_;
  std::map<std::string, XmlNode> replies_;
  uint64_t nextId_ = 0;
  std::unique_ptr<StropheConnection> connection_;
};

}  // namespace qkl::imserver

#endif  // QKL_TOOLS_IMSERVER_IMPEER_H_
