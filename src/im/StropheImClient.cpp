/*
 * Runs the session side of the chat client: sign-in, the life of the XMPP stream, reconnection,
 * keep-alive and the routing of incoming stanzas. Stream events are posted to the main queue
 * stamped with the generation of their connection, and the handlers drop those whose generation
 * has passed. asyncLogin opens a stream through connectNow; onConnected then reads the archives
 * and sends the outbox again, while onDisconnected either ends the session or goes to
 * scheduleReconnect. The app key has to be registered first, because every JID here is built from
 * domain_. Listeners and completions are called from posted tasks, not from inside the call that
 * caused them.
 */
#include "im/StropheImClient.h"

#include <algorithm>
#include <arpa/inet.h>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "im/ImStanzas.h"
#include "storage/OrderedStore.h"

namespace qkl {
namespace {

// Decides in connectNow whether the stream may go without TLS. Names other than "localhost" are
// not resolved, so a host name that happens to map to this machine still requires TLS.
bool isLoopback(const std::string& host) {
  if (host == "localhost") return true;
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  if (inet_pton(AF_INET6, host.c_str(), &v6) == 1) return IN6_IS_ADDR_LOOPBACK(&v6);
  return false;
}

ImError connectionError() { return ImError{kImErrorConnectionFailure, "无法连接聊天服务器"}; }

}  // namespace

// The constructor is private, which rules out make_shared. Shared ownership is required because
// the callbacks hold the client through weak_from_this().
std::shared_ptr<StropheImClient> StropheImClient::create(Settings settings) {
  return std::shared_ptr<StropheImClient>(new StropheImClient(std::move(settings)));
}

StropheImClient::StropheImClient(Settings settings) : settings_(std::move(settings)) {}

StropheImClient::~StropheImClient() {
  *alive_ = false;
  connection_.reset();  // joins the I/O thread; its posted events find the client gone
}

// Without a main queue the task is dropped, and a completion inside it is then not called.
void StropheImClient::post(std::function<void()> task) {
  if (auto queue = requireMainQueue("StropheImClient")) queue->post(std::move(task));
}

// Returns strong references in a list of their own, so a listener may add or remove delegates
// while it is being called without disturbing the loop that calls it.
StropheImClient::Listeners StropheImClient::listeners() const {
  Listeners alive;
  for (const auto& weak : listeners_) {
    if (auto listener = weak.lock()) alive.push_back(std::move(listener));
  }
  return alive;
}

// The listeners are gathered when the task runs, not when the event happens: one added in between
// hears it, one removed in between does not.
void StropheImClient::notify(std::function<void(ImChatListener&)> event) {
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  post([weak, event = std::move(event)] {
    auto self = weak.lock();
    if (!self) return;
    for (const auto& listener : self->listeners()) event(*listener);
  });
}

std::optional<ImError> StropheImClient::registerSDKWithAppKey(const std::string& appKey, const std::optional<std::string>&, bool) {
  // The key becomes the domain part of every JID, so the characters that separate JID parts are
  // refused, as is a space.
  if (appKey.empty() || appKey.find_first_of("@/ ") != std::string::npos) {
    return ImError{kImErrorInvalidArgument, "invalid app key"};
  }
  domain_ = appKey;
  groupDomain_ = "groups." + appKey;
  return std::nullopt;
}

void StropheImClient::addDelegate(const std::shared_ptr<ImChatListener>& listener) {
  // Removing first keeps one entry per listener; adding it again moves it to the end of the
  // calling order.
  removeDelegate(listener);
  listeners_.push_back(listener);
}

void StropheImClient::removeDelegate(const std::shared_ptr<ImChatListener>& listener) {
  // Entries whose listener has been destroyed are cleared out on the same pass.
  std::erase_if(listeners_, [&](const std::weak_ptr<ImChatListener>& weak) {
    auto held = weak.lock();
    return !held || held == listener;
  });
}

// ---- Connection ----

void StropheImClient::asyncLogin(const std::string& username, const std::string& password, LoginCompletion completion) {
  // The user name becomes the node of the JID, where an "@" or "/" would shift the other parts.
  // The error goes to the completion and to the listeners, as finishLogin does for later failures.
  if (domain_.empty() || username.empty() || username.find_first_of("@/ ") != std::string::npos) {
    const ImError error{kImErrorInvalidArgument, domain_.empty() ? "not registered" : "invalid user name"};
    post([completion, error] {
      if (completion) completion(std::nullopt, error);
    });
    notify([error](ImChatListener& listener) { listener.didLoginWithInfo(std::nullopt, error); });
    return;
  }
  // The earlier sign-in has to be ended before pendingLogin_ is overwritten below, or its
  // completion would not be called.
  if (loginPending_) finishLogin(ImError{kImErrorFailure, "replaced by a new login"});
  // Dropped before the store changes, so that events still queued from the previous user's stream
  // carry an old generation and cannot reach the new user's data.
  dropConnection();
  // The same user signing in again keeps the open store, the groups and the running send
  // time-outs.
  if (username != username_ || !local_) {
    std::shared_ptr<OrderedStore> store = settings_.openStore ? settings_.openStore(username) : nullptr;
    if (!store) store = OrderedStore::inMemory();
    local_ = std::make_unique<ImLocalData>(std::make_shared<ImStore>(std::move(store)));
    failInterruptedUploads();
    sendTimers_.clear();
    // What was on its way when the program ended waits as long as a fresh send before it shows
    // failed, whether or not a connection comes.
    armRestoredSendTimeouts();
    groups_.clear();
  }
  username_ = username;
  password_ = password;
  pendingLogin_ = std::move(completion);
  loginPending_ = true;
  // Stays false until a stream is up or the server proves unreachable, so a refused password
  // leaves nothing to reconnect.
  wanted_ = false;
  loggedIn_ = false;
  reportedDown_ = false;
  backoff_ = std::chrono::milliseconds(0);
  connectNow();
}

// Taking a new ticket voids a reconnect timer still running, and taking a new generation silences
// the earlier stream before it is replaced.
void StropheImClient::connectNow() {
  reconnectWaiting_ = false;
  ++reconnectTicket_;
  const uint64_t generation = ++generation_;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  // Taken here because the callbacks below run on the stream's own thread, where they do nothing
  // but post; client state is touched on the main queue alone.
  auto queue = MainQueue::current();
  XmppStream::Events events;
  events.connected = [weak, queue, generation](const std::string& jid) {
    queue->post([weak, generation, jid] {
      if (auto self = weak.lock()) self->onConnected(generation, jid);
    });
  };
  events.disconnected = [weak, queue, generation](XmppStream::EndReason reason) {
    queue->post([weak, generation, reason] {
      if (auto self = weak.lock()) self->onDisconnected(generation, static_cast<int>(reason));
    });
  };
  events.stanza = [weak, queue, generation](XmlNode stanza) {
    queue->post([weak, generation, stanza = std::move(stanza)] {
      if (auto self = weak.lock()) self->onStanza(generation, stanza);
    });
  };
  // A copy, since events is moved into the factory and the report is still needed when no stream
  // comes back.
  auto lost = events.disconnected;
  connection_ = settings_.openStream ? settings_.openStream(std::move(events)) : nullptr;
  if (!connection_) {
    // Reported as an unreachable server, through the queue like a stream's own report.
    QKL_LOG_ERROR("chat cannot connect: no XMPP library");
    lost(XmppStream::EndReason::kNetwork);
    return;
  }
  XmppStream::Settings settings;
  settings.jid = bareJid(username_) + "/" + settings_.resource;
  settings.password = password_;
  settings.host = settings_.host;
  settings.port = settings_.port;
  settings.requireTls = !isLoopback(settings_.host);
  connection_->connect(std::move(settings));
}

// Raising the generation first means the stream's own report of this disconnect is ignored, so the
// callers tell the user what happened themselves. Handlers of unanswered requests are discarded
// without being called. The outbox is not touched and goes out again on the next connection.
void StropheImClient::dropConnection() {
  ++generation_;
  ++reconnectTicket_;
  reconnectWaiting_ = false;
  if (connection_) {
    connection_->disconnect();
    // Destroying it joins the thread; the goodbye is best effort.
    connection_.reset();
  }
  connected_ = false;
  iqHandlers_.clear();
  ackPings_.clear();
  unacked_.clear();
  archiveQueries_.clear();
  archiveOf_.clear();
  joinedRooms_.clear();
  occupants_.clear();
}

// Ends a pending sign-in at most once, as the flag is cleared before anything is posted. The login
// info is built now because username_ may have changed by the time the task runs.
void StropheImClient::finishLogin(const std::optional<ImError>& error) {
  if (!loginPending_) return;
  loginPending_ = false;
  auto completion = std::move(pendingLogin_);
  pendingLogin_ = nullptr;
  std::optional<ImLoginInfo> info;
  if (!error) info = ImLoginInfo{username_, bareJid(username_)};
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  post([weak, completion, info, error] {
    // Locked before the completion runs, so the client outlives a completion that lets go of the
    // last outside reference. The completion is called even when the client is gone; the listeners
    // are not.
    auto self = weak.lock();
    if (completion) completion(info, error);
    if (!self) return;
    for (const auto& listener : self->listeners()) listener->didLoginWithInfo(info, error);
  });
}

// For changes with no caller waiting: a session that went down or came back by itself.
void StropheImClient::reportLoginEvent(const std::optional<ImError>& error) {
  std::optional<ImLoginInfo> info;
  if (!error) info = ImLoginInfo{username_, bareJid(username_)};
  notify([info, error](ImChatListener& listener) { listener.didLoginWithInfo(info, error); });
}

void StropheImClient::onConnected(uint64_t generation, const std::string&) {
  if (generation != generation_) return;
  connected_ = true;
  loggedIn_ = true;
  wanted_ = true;
  // The next loss is therefore retried without a wait.
  backoff_ = std::chrono::milliseconds(0);
  QKL_LOG_INFO("chat connected");
  if (loginPending_) {
    // A comeback is announced only if the loss was. A drop mended by the first attempt passes
    // without a sign-in event.
    finishLogin(std::nullopt);
  } else if (reportedDown_) {
    reportLoginEvent(std::nullopt);
  }
  reportedDown_ = false;
  // The archive first: presence would have the server flood its offline store, which the archive
  // holds as well.
  syncArchives();
  // Messages keep their ids and outbox order. An id whose message is no longer in the store is
  // skipped.
  for (const auto& id : local_->store().outbox()) {
    if (auto message = local_->message(id)) transmit(message);
  }
  // Asked once after the loop, so one request covers the whole resend.
  requestAck();
  scheduleKeepAlive();
}

void StropheImClient::onDisconnected(uint64_t generation, int reasonValue) {
  if (generation != generation_) return;
  const auto reason = static_cast<XmppStream::EndReason>(reasonValue);
  // Read before it is cleared; it tells the loss of a live stream from an attempt that did not get
  // through.
  const bool wasUp = connected_;
  connected_ = false;
  iqHandlers_.clear();
  ackPings_.clear();
  unacked_.clear();
  archiveQueries_.clear();
  archiveOf_.clear();
  joinedRooms_.clear();
  occupants_.clear();
  // A sign-in still pending fails to its caller whatever the reason. Only a refused password stops
  // there, with wanted_ still false; other reasons go on to the retry below.
  if (loginPending_) {
    loggedIn_ = false;
    if (reason == XmppStream::EndReason::kAuthFailed) {
      finishLogin(ImError{kImErrorAuthenticationFailed, "用户名或密码错误"});
      return;
    }
    finishLogin(connectionError());
    // An unreachable server is tried again, as a lost connection is, from the first wait on (this
    // attempt has just failed); the next success reports the sign-in to the listeners.
    QKL_LOG_INFO("chat sign-in failed: trying again");
    wanted_ = true;
    reportedDown_ = true;
    backoff_ = settings_.firstBackoff;
    scheduleReconnect();
    return;
  }
  switch (reason) {
    case XmppStream::EndReason::kRequested:
      return;
    case XmppStream::EndReason::kConflict:
      loggedIn_ = false;
      // A session already given up is not taken over by another device.
      if (wanted_) notify([](ImChatListener& listener) { listener.didLoginFromOtherDevice(); });
      wanted_ = false;
      return;
    case XmppStream::EndReason::kAuthFailed:
      loggedIn_ = false;
      if (wanted_) reportLoginEvent(ImError{kImErrorAuthenticationFailed, "用户名或密码错误"});
      wanted_ = false;
      return;
    case XmppStream::EndReason::kNetwork:
      break;
  }
  if (!wanted_) return;
  QKL_LOG_INFO("chat connection lost");
  // When a live stream drops, wasUp is true and nothing is said while the first retry starts. If
  // that retry fails, wasUp is false and the listeners hear of it; later failures stay quiet
  // because reportedDown_ is set.
  if (!wasUp && !reportedDown_) {
    // The first failed attempt tells the listeners the session is down; the next success tells
    // them it is back.
    reportedDown_ = true;
    loggedIn_ = false;
    reportLoginEvent(connectionError());
  }
  scheduleReconnect();
}

void StropheImClient::scheduleReconnect() {
  // The first attempt at once, then 1 s doubling to the most.
  const auto delay = backoff_;
  // With the default settings the waits run 0, 1, 2, 4, 8, 16, 30, 30 seconds: after 16 the
  // doubled 32 is cut to 30.
  backoff_ = backoff_.count() == 0 ? settings_.firstBackoff : std::min(backoff_ * 2, settings_.maxBackoff);
  // A posted timer is not cancelled. It compares its ticket when it fires and does nothing if a
  // newer schedule, connection or drop has taken another.
  const uint64_t ticket = ++reconnectTicket_;
  reconnectWaiting_ = true;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  auto task = [weak, ticket] {
    auto self = weak.lock();
    if (!self || ticket != self->reconnectTicket_ || !self->wanted_) return;
    self->connectNow();
  };
  if (auto queue = requireMainQueue("StropheImClient")) queue->postAfter(delay, task);
}

void StropheImClient::networkAvailable() {
  // False while an attempt is under way, so that attempt is not restarted. The backoff is not
  // reset, and a failure here continues with the next longer wait.
  if (reconnectWaiting_ && wanted_) connectNow();
}

// Arms one round: wait, ping, then check for the answer. The answer arms the next round, so the
// interval counts from the last answer. The chain ends with its connection, and onConnected starts
// a new one.
void StropheImClient::scheduleKeepAlive() {
  const uint64_t generation = generation_;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  auto queue = requireMainQueue("StropheImClient");
  if (!queue) return;
  queue->postAfter(settings_.keepAlive, [weak, generation, queue, timeout = settings_.pingTimeout] {
    auto self = weak.lock();
    if (!self || generation != self->generation_ || !self->connected_) return;
    auto answered = std::make_shared<bool>(false);
    // An error reply counts as an answer too, since onIq passes both kinds to the handler and
    // either shows that the stream still carries traffic.
    self->sendIq(stanzas::ping(self->domain_), [weak, answered](const XmlNode&) {
      *answered = true;
      if (auto again = weak.lock()) again->scheduleKeepAlive();
    });
    queue->postAfter(timeout, [weak, generation, answered] {
      auto self = weak.lock();
      if (!self || *answered || generation != self->generation_ || !self->connected_) return;
      QKL_LOG_WARNING("chat keep-alive unanswered: dropping the connection");
      // Only the stream is dropped here; clearing the state and reconnecting are left to
      // onDisconnected.
      self->connection_->abort();
    });
  });
}

std::optional<ImError> StropheImClient::logoff(bool) {
  // Read before the flags are cleared. A session waiting to reconnect or still signing in counts
  // as logged in. username_ is kept, as asyncLogoff names the user after this returns.
  const bool was = loggedIn_ || wanted_ || loginPending_;
  if (loginPending_) finishLogin(ImError{kImErrorFailure, "logged off"});
  wanted_ = false;
  loggedIn_ = false;
  dropConnection();
  if (!was) return ImError{kImErrorNotLoggedIn, "not logged in"};
  return std::nullopt;
}

void StropheImClient::asyncLogoff(bool unbind, LoginCompletion completion) {
  // The session ends before this call returns; only the completion is posted.
  const auto error = logoff(unbind);
  std::optional<ImLoginInfo> info;
  if (!error) info = ImLoginInfo{username_, bareJid(username_)};
  if (completion) post([completion, info, error] { completion(info, error); });
}

// ---- Stanzas ----

void StropheImClient::sendIq(XmlNode iq, IqHandler handler) {
  // The counter is not reset between connections, so a late reply cannot match the handler of a
  // newer request. Any id already on the stanza is overwritten.
  const std::string id = "q" + std::to_string(++nextId_);
  iq.attributes["id"] = id;
  if (handler) iqHandlers_[id] = std::move(handler);
  if (connection_) connection_->send(std::move(iq));
}

void StropheImClient::onStanza(uint64_t generation, const XmlNode& stanza) {
  if (generation != generation_) return;
  if (stanza.name == "message") {
    onMessage(stanza);
  } else if (stanza.name == "iq") {
    onIq(stanza);
  } else if (stanza.name == "presence") {
    onPresence(stanza);
  }
}

void StropheImClient::onPresence(const XmlNode& presence) {
  const std::string from = presence.attr("from");
  // Only room occupants are of interest: an address in the group domain with a nickname as its
  // resource.
  if (stanzas::domainOf(from) != groupDomain_ || stanzas::resourceOf(from).empty()) return;
  if (presence.attr("type") == "unavailable") {
    occupants_.erase(from);
    return;
  }
  const XmlNode* x = presence.child("x", stanzas::kMucUserNs);
  const XmlNode* item = x ? x->child("item") : nullptr;
  const std::string real = item ? stanzas::bareOf(item->attr("jid")) : std::string();
  // A room that hides real addresses sends no jid on the item, and then no entry is made.
  if (real.empty() || stanzas::domainOf(real) != domain_) return;
  occupants_[from] = real;
}

void StropheImClient::onIq(const XmlNode& iq) {
  const std::string type = iq.attr("type");
  if (type == "result" || type == "error") {
    auto found = iqHandlers_.find(iq.attr("id"));
    // Replies to requests whose handlers were discarded with an earlier stream end here.
    if (found == iqHandlers_.end()) return;
    auto handler = std::move(found->second);
    // Removed before the call, because the handler may send another request or cause the whole map
    // to be cleared, which would destroy it while it runs.
    iqHandlers_.erase(found);
    handler(iq);
    return;
  }
  if (type == "get" && iq.child("ping", "urn:xmpp:ping")) {
    // The reply repeats the request's id, by which the asker matches it.
    XmlNode reply("iq", {{"type", "result"}, {"id", iq.attr("id")}});
    if (!iq.attr("from").empty()) reply.attributes["to"] = iq.attr("from");
    connection_->send(std::move(reply));
  }
}

// Compares the whole host, so an address in another subdomain, or one that merely ends with the
// domain, does not match.
bool StropheImClient::trustedSender(const std::string& jid) const {
  const std::string host = stanzas::domainOf(jid);
  return host == domain_ || host == groupDomain_;
}

}  // namespace qkl
