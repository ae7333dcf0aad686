/*
 * Turns the callbacks of a StropheConnection into blocking calls. The event handlers record what
 * arrives under one mutex and wake one condition variable, on which the waiting calls sleep until
 * their own condition holds or their time runs out. Message stanzas queue in arrival order and iq
 * answers are kept by id; other stanzas are dropped.
 */
#include "ImPeer.h"

namespace qkl::imserver {

ImPeer::ImPeer() {
  StropheConnection::Events events;
  events.connected = [this](const std::string&) {
    std::lock_guard lock(mutex_);
    up_ = true;
    changed_.notify_all();
  };
  events.disconnected = [this](StropheConnection::EndReason reason) {
    std::lock_guard lock(mutex_);
    up_ = false;
    ended_ = true;
    reason_ = reason;
    changed_.notify_all();
  };
  events.stanza = [this](XmlNode stanza) {
    std::lock_guard lock(mutex_);
    if (stanza.name == "message") {
      messages_.push_back(std::move(stanza));
    } else if (stanza.name == "iq" && (stanza.attr("type") == "result" || stanza.attr("type") == "error")) {
      replies_[stanza.attr("id")] = std::move(stanza);
    }
    changed_.notify_all();
  };
  connection_ = std::make_unique<StropheConnection>(std::move(events));
}

// Ends the connection first, while the mutex, queue and map that its handlers use through `this`
// still exist.
ImPeer::~ImPeer() { connection_.reset(); }

bool ImPeer::connect(const std::string& host, unsigned short port, const std::string& jid, const std::string& password,
                     std::chrono::milliseconds timeout) {
  {
    // Cleared before connecting: an `ended_` left from the session before would end the wait below
    // at once.
    std::lock_guard lock(mutex_);
    up_ = false;
    ended_ = false;
  }
  connection_->connect({jid, password, host, port, false});
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [this] { return up_ || ended_; });
  return up_;
}

void ImPeer::disconnect() {
  connection_->disconnect();
  std::unique_lock lock(mutex_);
  // Returns at once when no session is up, and gives up after five seconds.
  changed_.wait_for(lock, std::chrono::seconds(5), [this] { return !up_; });
}

bool ImPeer::connected() const {
  std::lock_guard lock(mutex_);
  return up_;
}

StropheConnection::EndReason ImPeer::endReason() const {
  std::lock_guard lock(mutex_);
  return reason_;
}

bool ImPeer::waitEnded(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [this] { return ended_; });
}

void ImPeer::send(XmlNode stanza) { connection_->send(std::move(stanza)); }

// Replaces any id the stanza had with "peer1", "peer2" and so on, counted under the lock so that
// concurrent callers never share one. An error answer is returned too, so callers must check its
// type.
std::optional<XmlNode> ImPeer::iq(XmlNode stanza, std::chrono::milliseconds timeout) {
  std::string id;
  {
    std::lock_guard lock(mutex_);
    id = "peer" + std::to_string(++nextId_);
  }
  stanza.attributes["id"] = id;
  connection_->send(std::move(stanza));
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [&] { return replies_.count(id) > 0; })) return std::nullopt;
  XmlNode reply = std::move(replies_[id]);
  replies_.erase(id);
  return reply;
}

std::optional<XmlNode> ImPeer::nextMessage(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  if (!changed_.wait_for(lock, timeout, [this] { return !messages_.empty(); })) return std::nullopt;
  XmlNode message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

size_t ImPeer::pendingMessages() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

void ImPeer::available() { send(XmlNode("presence")); }

}  // namespace qkl::imserver
