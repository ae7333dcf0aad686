// The message, archive and group side of StropheImClient.
#include <chrono>

#include "foundation/Log.h"
#include "foundation/MainQueue.h"
#include "foundation/Uuid.h"
#include "im/ImStanzas.h"
#include "im/StropheImClient.h"

namespace qkl {
namespace {

// Wall-clock time in milliseconds since the Unix epoch. It stamps messages made here, and parsed
// ones whose stanza carries no usable time.
int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// Passed to each archive query as its page size, so 250 waiting messages take at least three
// queries.
constexpr int kArchivePage = 100;
// The node name of the account whose commands are obeyed. Both onMessage and deliverOfflineBatch
// compare against it.
constexpr const char* kAdmin = "admin";

// A message element's own id: its origin-id when it has one, else its id attribute.
std::string idOf(const XmlNode& message) {
  // An origin-id element that is present but has an empty id counts as missing, so the id
  // attribute still gets its chance. The result can be empty; parseMessage rejects such a message.
  if (const XmlNode* origin = message.child("origin-id", stanzas::kStanzaIdNs)) {
    if (!origin->attr("id").empty()) return origin->attr("id");
  }
  return message.attr("id");
}

}  // namespace

// ---- Conversations ----

std::vector<ImConversationPtr> StropheImClient::conversations() const { return local_ ? local_->inMemory() : std::vector<ImConversationPtr>{}; }

std::vector<ImConversationPtr> StropheImClient::loadAllConversationsFromDatabase(bool appendToMemory) {
  return local_ ? local_->loadAll(appendToMemory) : std::vector<ImConversationPtr>{};
}

// Without a local store the caller still gets a usable object instead of null, but it belongs to
// no list: a second call makes another one.
ImConversationPtr StropheImClient::conversationForChatter(const std::string& chatter, int conversationType) {
  if (!local_) {
    auto empty = std::make_shared<ImConversation>();
    empty->chatter = chatter;
    empty->conversationType = conversationType;
    return empty;
  }
  return local_->conversationFor(chatter, conversationType);
}

void StropheImClient::removeConversationByChatter(const std::string& chatter, bool deleteMessages, bool fromMemory) {
  if (local_) local_->removeConversation(chatter, deleteMessages, fromMemory);
}

void StropheImClient::markAllMessagesAsRead(const ImConversationPtr& conversation) {
  // The badges of the conversation, its list and the tab follow the unread count.
  if (local_ && local_->markAllRead(conversation)) notify([](ImChatListener& listener) { listener.didUnreadMessagesCountChanged(); });
}

std::vector<ImMessagePtr> StropheImClient::loadMessages(const ImConversationPtr& conversation, size_t limit, int64_t beforeTimestamp) {
  return local_ ? local_->load(conversation, limit, beforeTimestamp) : std::vector<ImMessagePtr>{};
}

// Returns false when there is no store or no message. The outbox entry goes first, so a message
// that was still waiting is no longer listed for sending once it is deleted.
bool StropheImClient::removeMessage(const ImConversationPtr& conversation, const ImMessagePtr& message) {
  if (!local_ || !message) return false;
  local_->store().removeFromOutbox(message->messageId);
  return local_->remove(conversation, message);
}

// ---- Sending ----

ImMessagePtr StropheImClient::makeMessage(const std::string& receiver, std::vector<std::shared_ptr<ImMessageBody>> bodies) {
  // Builds the message without storing or sending it. No messageType is set here: for a group the
  // caller must set kImGroupChat before sending, because asyncSendMessage and stanzaOf choose the
  // room address and the stanza type by it.
  auto message = std::make_shared<ImMessage>();
  message->messageId = uuidString();
  message->from = username_;
  message->to = receiver;
  message->conversationChatter = receiver;
  message->timestamp = nowMillis();
  message->messageBodies = std::move(bodies);
  return message;
}

// Turns a stored message into its wire form. Its element names and namespaces mirror the ones
// parseMessage reads, so the two must change together.
XmlNode StropheImClient::stanzaOf(const ImMessage& message) const {
  const bool group = message.messageType == kImGroupChat;
  XmlNode stanza("message", {{"type", group ? "groupchat" : "chat"},
                             {"to", group ? roomJid(message.to) : bareJid(message.to)},
                             {"id", message.messageId}});
  auto body = message.firstBody();
  if (body && body->kind == ImBodyKind::kText) stanza.addText("body", body->text);
  if (body && body->isCommand()) {
    stanza.addText("command", body->command.value_or("")).attributes["xmlns"] = stanzas::kCommandNs;
    // Kept by the archive for a user who is offline.
    stanza.add(XmlNode("store", {{"xmlns", stanzas::kHintsNs}}));
  }
  if (body && body->kind == ImBodyKind::kImage) {
    // Plain text for clients that don't know the image element. It means a picture also has a
    // body, which is why parseMessage tests for the image before the body.
    stanza.addText("body", "[图片]");
    stanza.add(XmlNode("x", {{"xmlns", stanzas::kOobNs}})).addText("url", body->remotePath);
    stanza.add(XmlNode("image", {{"xmlns", stanzas::kImageNs},
                                 {"thumbnail", body->thumbnailRemotePath},
                                 {"width", std::to_string(body->width)},
                                 {"height", std::to_string(body->height)}}));
  }
  // Repeats the id attribute in an element that idOf reads first, so the room's reflection leads
  // back to the same stored message in markDelivered.
  stanza.add(XmlNode("origin-id", {{"xmlns", stanzas::kStanzaIdNs}, {"id", message.messageId}}));
  return stanza;
}

// Stores the message, announces it, then takes one of three ways: refuse it, upload its picture,
// or transmit it. The same object is returned in each case, and its deliveryState tells what
// became of it. Without a store the message comes back untouched.
ImMessagePtr StropheImClient::asyncSendMessage(const ImMessagePtr& message) {
  if (!message || !local_) return message;
  message->from = username_;
  message->deliveryState = kImDelivering;
  // parseMessage fills the same field for received group messages, so sent and received ones can
  // be shown alike.
  if (message->messageType == kImGroupChat) message->groupSenderName = username_;
  auto body = message->firstBody();
  // True only while the picture has no remote address. One that was uploaded before, for example
  // on a resend, skips the upload and leaves at once like a text.
  const bool picture = body && body->kind == ImBodyKind::kImage && body->remotePath.empty();
  // The server would close the stream on a larger one at every attempt: it fails once, for good.
  const bool tooLarge = body && !picture && body->text.size() + 1024 > settings_.maxStanzaBytes;
  const bool ready = body && !picture && !tooLarge;
  {
    // A message that leaves at once enters the store, its conversation and the outbox in one write.
    ImStore::Batch batch(local_->store());
    local_->addOutgoing(message);
    if (ready) local_->store().addToOutbox(message->messageId);
  }
  // Announced before any refusal below, so a listener hears that the message will be sent before
  // it hears that the sending failed.
  notify([message](ImChatListener& listener) { listener.willSendMessage(message, std::nullopt); });

  std::optional<ImError> refused;
  if (!body) {
    refused = ImError{kImErrorInvalidArgument, "empty message"};
  } else if (picture) {
    refused = preparePicture(message);
  } else if (tooLarge) {
    refused = ImError{kImErrorTooLarge, "消息过长"};
  }
  if (refused) {
    // The message was already stored as delivering, so the refusal has to go through markFailed to
    // change that state and tell the listeners. No timer is armed on this path.
    markFailed(message->messageId, *refused, true);
    return message;
  }
  if (picture) {
    // Listed until the upload ends: a picture still listed at the next opening of the store was
    // cut short and shows as failed.
    local_->store().addUpload(message->messageId);
    uploadPicture(message);
  } else {
    sendQueued(message);
  }
  // Armed whether or not there is a connection, so a message written offline also shows as failed
  // once the wait is over. For a picture the wait includes the upload.
  armSendTimeout(message->messageId);
  return message;
}

// Marks the message as failed if it is still delivering after ackTimeout. Timers are not
// cancelled: an outdated one fires, finds that it no longer counts, and does nothing.
void StropheImClient::armSendTimeout(const std::string& messageId) {
  auto queue = requireMainQueue("StropheImClient");
  if (!queue) return;
  // Only the latest timer of a message counts: a resend starts its own full wait.
  const uint64_t ticket = ++sendTimerTicket_;
  sendTimers_[messageId] = ticket;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  queue->postAfter(settings_.ackTimeout, [weak, messageId, ticket] {
    auto self = weak.lock();
    if (!self) return;
    auto armed = self->sendTimers_.find(messageId);
    if (armed == self->sendTimers_.end() || armed->second != ticket) return;
    self->sendTimers_.erase(armed);
    if (!self->local_) return;
    auto pending = self->local_->message(messageId);
    // The message may have been delivered, failed or deleted during the wait; none of these may be
    // overwritten by a timeout.
    if (!pending || pending->deliveryState != kImDelivering) return;
    // Not for good: the outbox entry stays, and a late acknowledgement can still turn the message
    // into a delivered one.
    self->markFailed(messageId, ImError{kImErrorConnectionFailure, "发送超时"}, false);
  });
}

// Gives messages restored from the outbox a fresh full wait. Those already marked failed stay in
// the outbox but get no timer, as their failure has been shown. The caller must have a local store
// open.
void StropheImClient::armRestoredSendTimeouts() {
  ImStore& store = local_->store();
  for (const auto& id : store.outbox()) {
    auto message = store.messageWithId(id);
    if (message && message->deliveryState == kImDelivering) armSendTimeout(id);
  }
}

// Sends the same object again under its old messageId and timestamp. The old outbox entry is
// dropped first, and asyncSendMessage adds a new one only if the message can leave at once.
ImMessagePtr StropheImClient::asyncResendMessage(const ImMessagePtr& message) {
  if (!message || !local_) return message;
  local_->store().removeFromOutbox(message->messageId);
  return asyncSendMessage(message);
}

// For a message that is not in the outbox yet. asyncSendMessage calls sendQueued directly instead,
// because it has already written the entry in its own batch.
void StropheImClient::queue(const ImMessagePtr& message) {
  local_->store().addToOutbox(message->messageId);
  sendQueued(message);
}

// Expects the message to be in the outbox already. Without a connection nothing is sent here, and
// that entry is what keeps the message waiting.
void StropheImClient::sendQueued(const ImMessagePtr& message) {
  QKL_LOG_INFO("chat message {} queued", message->messageId);
  if (connected_) {
    transmit(message);
    scheduleAck();
  }
}

void StropheImClient::transmit(const ImMessagePtr& message) {
  if (!connection_ || !connected_) return;
  connection_->send(stanzaOf(*message));
  // A group message is acknowledged by the room's reflection.
  if (message->messageType != kImGroupChat) unacked_.push_back(message->messageId);
}

// Gathers the messages sent during one turn of the main queue under a single ping: five texts sent
// in a row cost one request, not five. Without a main queue the ping goes out immediately.
void StropheImClient::scheduleAck() {
  if (ackScheduled_) return;
  auto queue = requireMainQueue("StropheImClient");
  if (!queue) return requestAck();
  ackScheduled_ = true;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  queue->post([weak] {
    auto self = weak.lock();
    if (!self) return;
    // Cleared before the request, so a message sent from now on can schedule a ping of its own.
    self->ackScheduled_ = false;
    self->requestAck();
  });
}

// One-to-one messages get no receipt of their own here, so a ping to the server stands in for it:
// its reply confirms the messages sent ahead of it.
void StropheImClient::requestAck() {
  if (unacked_.empty() || !connected_) return;
  std::vector<std::string> covered;
  // Taking the whole list leaves unacked_ empty for later messages. These are not covered by this
  // ping and must wait for the next one.
  covered.swap(unacked_);
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  sendIq(stanzas::ping(domain_), [weak, covered](const XmlNode&) {
    auto self = weak.lock();
    if (!self) return;
    // The server answers in order: everything sent before the ping has reached it.
    for (const auto& id : covered) self->markDelivered(id);
  });
}

// Reached from a ping reply or from a room's reflection. An unknown id or a message already
// delivered is ignored, so a second acknowledgement does not notify twice. A message that had
// timed out is accepted and changes from failed to delivered.
void StropheImClient::markDelivered(const std::string& messageId) {
  if (!local_) return;
  auto message = local_->message(messageId);
  if (!message || message->deliveryState == kImDelivered) return;
  message->deliveryState = kImDelivered;
  {
    // One write for both changes, so the store does not end up with a delivered message that is
    // still in the outbox.
    ImStore::Batch batch(local_->store());
    local_->store().removeFromOutbox(messageId);
    local_->update(message);
  }
  local_->forget(messageId);
  QKL_LOG_INFO("chat message {} delivered", messageId);
  notify([message](ImChatListener& listener) { listener.didSendMessage(message, std::nullopt); });
}

// Works on the store alone and notifies nobody. An entry is taken off the upload list even if its
// message is gone or no longer delivering, so it is not looked at again.
void StropheImClient::failInterruptedUploads() {
  ImStore& store = local_->store();
  for (const auto& id : store.uploads()) {
    store.removeUpload(id);
    auto message = store.messageWithId(id);
    if (!message || message->deliveryState != kImDelivering) continue;
    message->deliveryState = kImDeliveryFailed;
    store.updateMessage(*message);
    QKL_LOG_INFO("chat picture {} was cut short and shows as failed", id);
  }
}

// With forGood the message also leaves the outbox and is not tried again from there. Without it
// only the shown state changes, as after a timeout, and the message may still get through.
void StropheImClient::markFailed(const std::string& messageId, const ImError& error, bool forGood) {
  if (!local_) return;
  auto message = local_->message(messageId);
  if (!message) return;
  if (forGood) local_->store().removeFromOutbox(messageId);
  message->deliveryState = kImDeliveryFailed;
  local_->update(message);
  QKL_LOG_INFO("chat message {} failed ({})", messageId, error.errorCode);
  notify([message, error](ImChatListener& listener) { listener.didSendMessage(message, error); });
}

// ---- Receiving ----

ImMessagePtr StropheImClient::parseMessage(const XmlNode& stanza, bool fromArchive, const std::string& archiveStamp) const {
  const std::string from = stanza.attr("from");
  const bool group = stanza.attr("type") == "groupchat";
  auto message = std::make_shared<ImMessage>();
  message->messageId = idOf(stanza);
  if (message->messageId.empty()) return nullptr;
  std::string sender;
  if (group) {
    // A group message must come from the group service itself, since the conversation is named
    // after the node part of this address.
    if (stanzas::domainOf(from) != groupDomain_) return nullptr;
    // The sender is the real JID the room reveals, never the nickname.
    const XmlNode* x = stanza.child("x", stanzas::kMucUserNs);
    const XmlNode* item = x ? x->child("item") : nullptr;
    std::string real = item ? item->attr("jid") : std::string();
    if (!fromArchive) {
      // Live messages name the occupant only; its presence told its real JID.
      auto occupant = occupants_.find(from);
      // For a live message this replaces whatever the stanza's own item element said; only
      // archived messages are read by that element. An occupant whose presence has not been seen
      // gives an empty address, and the message is dropped.
      real = occupant == occupants_.end() ? std::string() : occupant->second;
    }
    if (real.empty() || stanzas::domainOf(real) != domain_) return nullptr;
    sender = stanzas::nodeOf(real);
    message->messageType = kImGroupChat;
    message->conversationChatter = stanzas::nodeOf(from);
    message->to = message->conversationChatter;
    message->groupSenderName = sender;
  } else {
    // In XMPP a stanza without a sender address comes from the user's own account.
    const std::string fromBare = from.empty() ? bareJid(username_) : stanzas::bareOf(from);
    if (stanzas::domainOf(fromBare) != domain_) return nullptr;
    sender = stanzas::nodeOf(fromBare);
    message->messageType = kImChat;
    // The conversation is named after the other side, so for our own message that is the
    // recipient. If ann's archive holds a message from ann to bob, it belongs to the conversation
    // bob, just like bob's answers.
    if (sender == username_) {
      // Sent by this account from elsewhere (the archive holds both directions).
      const std::string to = stanza.attr("to");
      if (stanzas::domainOf(to) != domain_) return nullptr;
      message->conversationChatter = stanzas::nodeOf(to);
      message->to = message->conversationChatter;
    } else {
      message->conversationChatter = sender;
      message->to = username_;
    }
  }
  if (sender.empty() || message->conversationChatter.empty()) return nullptr;
  message->from = sender;
  // A negative stamp means no time is known yet. The archive's stamp comes first, then the
  // stanza's delay element, and the current time last.
  long long stamp = -1;
  if (!archiveStamp.empty()) stamp = stanzas::parseStamp(archiveStamp);
  if (const XmlNode* delay = stanza.child("delay", stanzas::kDelayNs); stamp < 0 && delay) stamp = stanzas::parseStamp(delay->attr("stamp"));
  message->timestamp = stamp >= 0 ? stamp : nowMillis();
  message->deliveryState = kImDelivered;

  auto body = std::make_shared<ImMessageBody>();
  // The order of these tests matters: a stanza can carry several of the elements, and a picture
  // sent by stanzaOf has a body too. Testing the body first would show it as plain text.
  if (const XmlNode* command = stanza.child("command", stanzas::kCommandNs)) {
    body->kind = ImBodyKind::kCommand;
    body->command = command->innerText();
  } else if (const XmlNode* image = stanza.child("image", stanzas::kImageNs)) {
    const XmlNode* oob = stanza.child("x", stanzas::kOobNs);
    const XmlNode* url = oob ? oob->child("url") : nullptr;
    body->kind = ImBodyKind::kImage;
    body->remotePath = url ? url->innerText() : "";
    body->thumbnailRemotePath = image->attr("thumbnail");
    // Only pictures in the configured image bucket are taken; another address shows nothing.
    if (!isImageUrl(body->remotePath)) body->remotePath.clear();
    if (!isImageUrl(body->thumbnailRemotePath)) body->thumbnailRemotePath.clear();
    body->width = std::atoi(image->attr("width").c_str());
    body->height = std::atoi(image->attr("height").c_str());
    // The sender chose these numbers. If one is out of range both become 0, so 800 by 30000 is
    // kept as 0 by 0 and no layout is based on half a size. A missing or non-numeric attribute
    // reads as 0 and ends the same way.
    if (body->width <= 0 || body->height <= 0 || body->width > 20000 || body->height > 20000) body->width = body->height = 0;
  } else if (const XmlNode* text = stanza.child("body")) {
    body->kind = ImBodyKind::kText;
    body->text = text->innerText();
  } else {
    return nullptr;  // a subject, a chat state: nothing to keep
  }
  message->messageBodies = {body};
  return message;
}

// Sorts incoming stanzas: archive results go to their query's batch, errors fail the message they
// name, and the rest is parsed as live chat. Archive results come first because they are wrapped
// in an outer message whose own type says nothing about the content.
void StropheImClient::onMessage(const XmlNode& stanza) {
  if (!local_) return;
  const std::string from = stanza.attr("from");
  if (!from.empty() && !trustedSender(from)) return;

  // Archive results: kept in their query's batch.
  if (const XmlNode* result = stanza.child("result", stanzas::kMamNs)) {
    auto query = archiveQueries_.find(result->attr("queryid"));
    // A result for a query that has ended or was never made here has no batch to go to.
    if (query == archiveQueries_.end()) return;
    const std::string archive = archiveOf_[result->attr("queryid")];
    // An empty archive name stands for the user's own archive, as in readArchive. The result must
    // come from the archive that was asked, so another address can't add messages to this batch.
    const std::string expectedFrom = archive.empty() ? bareJid(username_) : archive;
    if (!from.empty() && stanzas::bareOf(from) != expectedFrom) return;
    const XmlNode* forwarded = result->child("forwarded", stanzas::kForwardNs);
    const XmlNode* inner = forwarded ? forwarded->child("message") : nullptr;
    if (!inner) return;
    const XmlNode* delay = forwarded->child("delay", stanzas::kDelayNs);
    if (auto message = parseMessage(*inner, true, delay ? delay->attr("stamp") : "")) query->second->push_back(message);
    return;
  }

  const std::string type = stanza.attr("type");
  if (type == "error") {
    const std::string id = stanza.attr("id");
    if (!id.empty()) markFailed(id, ImError{kImErrorServerError, "消息发送失败"}, true);
    return;
  }
  if (type != "chat" && type != "groupchat") return;
  auto message = parseMessage(stanza, false, "");
  if (!message) return;
  if (message->messageType == kImGroupChat && message->from == username_) {
    markDelivered(message->messageId);  // the room's reflection of our own message
    return;
  }
  auto body = message->firstBody();
  if (body && body->isCommand()) {
    // Obeyed only from the administrator, in a one-to-one message the server stamped.
    if (message->messageType == kImChat && stanzas::bareOf(from) == bareJid(kAdmin)) {
      notify([message](ImChatListener& listener) { listener.didReceiveCmdMessage(message); });
    }
    // A command ends here whether it was obeyed or not, so it never appears as a chat message or
    // counts as unread.
    return;
  }
  if (message->from == username_) return;
  // A message that addIncoming turns down, such as a repeat, causes no notification.
  if (!local_->addIncoming(message)) return;
  QKL_LOG_INFO("chat message {} received", message->messageId);
  notify([message](ImChatListener& listener) {
    listener.didReceiveMessage(message);
    listener.didUnreadMessagesCountChanged();
  });
}

// ---- Archive ----

void StropheImClient::readArchive(const std::string& archiveJid, std::string after, std::shared_ptr<std::vector<ImMessagePtr>> batch,
                                  std::function<void()> done) {
  const std::string queryId = "a" + std::to_string(++nextId_);
  // Registered before the query is sent, because onMessage drops results whose queryid it can't
  // find.
  archiveQueries_[queryId] = batch;
  archiveOf_[queryId] = archiveJid;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  sendIq(stanzas::archiveQuery(archiveJid, queryId, after, kArchivePage), [weak, queryId, archiveJid, batch, done](const XmlNode& reply) {
    auto self = weak.lock();
    if (!self) return;
    self->archiveQueries_.erase(queryId);
    self->archiveOf_.erase(queryId);
    // The own archive is saved under the bare JID, the same key syncArchives uses to look up where
    // to start.
    const std::string key = archiveJid.empty() ? self->bareJid(self->username_) : archiveJid;
    if (reply.attr("type") == "error") {
      QKL_LOG_WARNING("chat archive query failed");
      // A failed query still ends the reading, so the caller goes on with the pages that did
      // arrive instead of waiting forever.
      done();
      return;
    }
    const auto fin = stanzas::archiveFin(reply);
    if (!fin.last.empty() && self->local_) self->local_->store().setArchivePosition(key, fin.last);
    if (!fin.complete) {
      // The next page starts after the last entry of this one and adds to the same batch, under a
      // new query id.
      self->readArchive(archiveJid, fin.last, batch, done);
    } else {
      done();
    }
  });
}

// Catches up after connecting, in a fixed order: the own archive, then presence, then the rooms.
// It needs an open store.
void StropheImClient::syncArchives() {
  auto batch = std::make_shared<std::vector<ImMessagePtr>>();
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  const uint64_t generation = generation_;
  readArchive("", local_->store().archivePosition(bareJid(username_)), batch, [weak, batch, generation] {
    auto self = weak.lock();
    // A generation_ that changed in the meantime means this reply belongs to an earlier session,
    // which must not send presence on the present connection.
    if (!self || generation != self->generation_) return;
    self->deliverOfflineBatch(*batch);
    // Now available: what the server kept offline is in the archive already, and is dropped as
    // a repeat.
    self->connection_->send(stanzas::presence());
    self->joinRooms();
  });
}

// Stores a batch read from an archive and reports it in one notification, so a long absence causes
// one unread update rather than one for each message.
void StropheImClient::deliverOfflineBatch(const std::vector<ImMessagePtr>& batch) {
  std::vector<ImMessagePtr> commands;
  std::vector<ImMessagePtr> messages;
  for (const auto& message : batch) {
    auto body = message->firstBody();
    if (body && body->isCommand()) {
      // The same rule as for live commands: one-to-one and from the administrator. Other commands
      // are skipped without being stored.
      if (message->messageType == kImChat && message->from == kAdmin && !local_->store().containsMessage(message->messageId)) {
        // Kept as seen so the next archive read does not obey it again.
        message->isRead = true;
        local_->store().insertMessage(*message);
        commands.push_back(message);
      }
      continue;
    }
    const bool mine = message->from == username_;
    // Our own messages from another device are stored to complete the conversation, but not
    // announced as received.
    if (!local_->addIncoming(message, mine)) continue;
    if (!mine) messages.push_back(message);
  }
  if (messages.empty() && commands.empty()) return;
  notify([messages, commands](ImChatListener& listener) {
    if (!messages.empty()) listener.didReceiveOfflineMessages(messages);
    if (!commands.empty()) listener.didReceiveOfflineCmdMessages(commands);
    if (!messages.empty()) listener.didUnreadMessagesCountChanged();
  });
}

// ---- Groups ----

void StropheImClient::joinRooms() {
  if (!connected_) return;
  for (const auto& group : groups_) {
    if (joinedRooms_.count(group->groupId)) continue;
    joinedRooms_.insert(group->groupId);
    connection_->send(stanzas::joinRoom(roomJid(group->groupId) + "/" + username_));
    auto batch = std::make_shared<std::vector<ImMessagePtr>>();
    std::weak_ptr<StropheImClient> weak = weak_from_this();
    const uint64_t generation = generation_;
    // The room's archive fills in what was said while this client was away. Each room has its own
    // batch and is delivered as soon as its own reading ends.
    readArchive(roomJid(group->groupId), local_->store().archivePosition(roomJid(group->groupId)), batch, [weak, batch, generation] {
      auto self = weak.lock();
      if (self && generation == self->generation_) self->deliverOfflineBatch(*batch);
    });
  }
}

// Collects the names of a room's owners, admins and members with three queries, and calls done
// once when the last reply is in. One refused query makes the whole result nullopt, so a partial
// list is never taken for a full one.
void StropheImClient::fetchAffiliations(const std::string& room, std::function<void(std::optional<std::vector<std::string>>)> done) {
  struct State {
    // Must equal the number of affiliations in the loop below; with a different count done would
    // run too early or not at all.
    int left = 3;
    bool failed = false;
    std::vector<std::string> names;
  };
  auto state = std::make_shared<State>();
  for (const char* affiliation : {"owner", "admin", "member"}) {
    sendIq(stanzas::affiliationQuery(room, affiliation), [this, state, done](const XmlNode& reply) {
      if (reply.attr("type") == "error") {
        state->failed = true;
      } else {
        for (const auto& [jid, name] : stanzas::items(reply, stanzas::kMucAdminNs)) {
          if (stanzas::domainOf(jid) == domain_ && !stanzas::nodeOf(jid).empty()) state->names.push_back(stanzas::nodeOf(jid));
        }
      }
      if (--state->left > 0) return;
      if (state->failed) {
        done(std::nullopt);
      } else {
        done(state->names);
      }
    });
  }
}

// Asks the group service for its rooms, then asks each room who belongs to it, and keeps those
// that list this user. The completion runs before the listeners, and both are told about failures
// too.
void StropheImClient::asyncFetchMyGroupsList(GroupsCompletion completion) {
  auto finish = [this, completion](std::vector<ImGroupPtr> groups, std::optional<ImError> error) {
    // On an error groups_ keeps its earlier content, so a failed refresh does not empty the known
    // list.
    if (!error) {
      groups_ = groups;
      joinRooms();
    }
    std::weak_ptr<StropheImClient> weak = weak_from_this();
    post([weak, completion, groups, error] {
      if (completion) completion(groups, error);
      if (auto self = weak.lock()) {
        for (const auto& listener : self->listeners()) listener->didUpdateGroupList(groups, error);
      }
    });
  };
  if (!connected_) {
    finish({}, ImError{kImErrorNotLoggedIn, "未登录"});
    return;
  }
  const uint64_t generation = generation_;
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  sendIq(stanzas::discoItems(groupDomain_), [weak, finish, generation](const XmlNode& reply) {
    auto self = weak.lock();
    // finish uses a bare this, so the client must be locked and still in the same session before
    // it is called.
    if (!self || generation != self->generation_) return;
    if (reply.attr("type") == "error") {
      finish({}, ImError{kImErrorServerError, "获取群组失败"});
      return;
    }
    auto rooms = stanzas::items(reply, stanzas::kDiscoItemsNs);
    // One slot for each room keeps the server's order however the replies arrive: if room 2
    // answers before room 0, the list still starts with room 0. Slots of rooms without this user,
    // or whose names could not be read, stay null and are left out at the end.
    auto found = std::make_shared<std::vector<ImGroupPtr>>(rooms.size());
    auto left = std::make_shared<size_t>(rooms.size());
    // With no rooms there would be no reply to count down, and finish would never run.
    if (rooms.empty()) {
      finish({}, std::nullopt);
      return;
    }
    for (size_t i = 0; i < rooms.size(); ++i) {
      const std::string jid = rooms[i].first;
      const std::string name = rooms[i].second;
      if (stanzas::domainOf(jid) != self->groupDomain_) {
        if (--*left == 0) finish({}, std::nullopt);
        continue;
      }
      self->fetchAffiliations(jid, [self, found, left, i, jid, name, finish](std::optional<std::vector<std::string>> names) {
        if (names && std::find(names->begin(), names->end(), self->username_) != names->end()) {
          auto group = std::make_shared<ImGroup>();
          group->groupId = stanzas::nodeOf(jid);
          group->groupSubject = name;
          group->occupants = *names;
          group->members = *names;
          (*found)[i] = group;
        }
        if (--*left > 0) return;
        std::vector<ImGroupPtr> groups;
        for (const auto& group : *found) {
          if (group) groups.push_back(group);
        }
        finish(groups, std::nullopt);
      });
    }
  });
}

// Looks up one group by id in two steps, first its name and then its people. Unlike the list, it
// neither changes groups_ nor tells the listeners; only the completion gets the result.
void StropheImClient::asyncFetchGroupInfo(const std::string& groupId, GroupCompletion completion) {
  auto finish = [this, completion](ImGroupPtr group, std::optional<ImError> error) {
    post([completion, group, error] {
      if (completion) completion(group, error);
    });
  };
  if (!connected_) {
    finish(nullptr, ImError{kImErrorNotLoggedIn, "未登录"});
    return;
  }
  // The id becomes the node part of the room's address. An @ or / inside it would shift where the
  // domain or resource begins, so such an id is answered as not found without asking the server.
  if (groupId.empty() || groupId.find_first_of("@/ ") != std::string::npos) {
    finish(nullptr, ImError{kImErrorNotFound, "获取群信息失败"});
    return;
  }
  const std::string room = roomJid(groupId);
  std::weak_ptr<StropheImClient> weak = weak_from_this();
  sendIq(stanzas::discoInfo(room), [weak, room, groupId, finish](const XmlNode& reply) {
    auto self = weak.lock();
    if (!self) return;
    if (reply.attr("type") == "error") {
      finish(nullptr, ImError{kImErrorNotFound, "获取群信息失败"});
      return;
    }
    // Stays empty when the room names no identity; the group is then still returned, with an empty
    // subject.
    std::string name;
    if (const XmlNode* query = reply.child("query", stanzas::kDiscoInfoNs)) {
      if (const XmlNode* identity = query->child("identity")) name = identity->attr("name");
    }
    self->fetchAffiliations(room, [groupId, name, finish](std::optional<std::vector<std::string>> names) {
      if (!names) {
        finish(nullptr, ImError{kImErrorNotFound, "获取群信息失败"});
        return;
      }
      auto group = std::make_shared<ImGroup>();
      group->groupId = groupId;
      group->groupSubject = name;
      group->occupants = *names;
      group->members = *names;
      finish(group, std::nullopt);
    });
  });
}

}  // namespace qkl
