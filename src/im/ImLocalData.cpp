/*
 * Keeps the conversation and message objects in use in step with the rows of an ImStore. memory_
 * holds one shared object per chatter and live_ holds message objects by id; lookups prefer these
 * to fresh copies from the store, so holders of an object see its changes. New messages go to the
 * store first and then update their conversation, whose record is saved last. Removing a
 * conversation only hides its record, and the next save brings it back.
 */
#include "im/ImLocalData.h"

namespace qkl {

ImLocalData::ImLocalData(std::shared_ptr<ImStore> store) : store_(std::move(store)) {}

ImConversationPtr ImLocalData::conversationOf(const ImMessagePtr& message) {
  // The type counts only when the conversation is new: an object in memory or a stored record
  // keeps its own.
  return conversationFor(message->conversationChatter, message->messageType == kImGroupChat ? kImGroupChat : kImChat);
}

void ImLocalData::save(const ImConversationPtr& conversation, bool hidden) {
  store_->putConversation({conversation->chatter, conversation->conversationType, conversation->unreadMessagesCount, hidden});
}

void ImLocalData::addOutgoing(const ImMessagePtr& message) {
  message->isRead = true;
  // The insert fails when the id is already stored, as on a resend, and the row is then updated
  // instead.
  if (!store_->insertMessage(*message)) store_->updateMessage(*message);
  live_[message->messageId] = message;
  auto conversation = conversationOf(message);
  // Equal timestamps replace too. A conversation just created by conversationOf() may already hold
  // the store's copy of this very message, and `<=` swaps in the live object. With a latest
  // message at 2000, one at 1500 changes nothing.
  if (!conversation->latestMessage || conversation->latestMessage->timestamp <= message->timestamp) {
    conversation->latestMessage = message;
  }
  save(conversation);
}

bool ImLocalData::addIncoming(const ImMessagePtr& message, bool read) {
  message->isRead = read;
  // The insert doubles as the duplicate check, so it must come before the unread count is touched;
  // otherwise a message delivered twice would count twice.
  if (!store_->insertMessage(*message)) return false;
  auto conversation = conversationOf(message);
  if (!conversation->latestMessage || conversation->latestMessage->timestamp <= message->timestamp) {
    conversation->latestMessage = message;
  }
  // A conversation fetched anew starts from its stored count, so 2 unread on disk become 3 here.
  if (!read) conversation->unreadMessagesCount += 1;
  save(conversation);
  return true;
}

void ImLocalData::update(const ImMessagePtr& message) { store_->updateMessage(*message); }

// An object read from the store is kept in live_, so later calls return the same one until
// forget() or remove() drops it. An unknown id gives null and is not remembered.
ImMessagePtr ImLocalData::message(const std::string& messageId) {
  auto found = live_.find(messageId);
  if (found != live_.end()) return found->second;
  auto stored = store_->messageWithId(messageId);
  if (stored) live_[messageId] = stored;
  return stored;
}

std::vector<ImConversationPtr> ImLocalData::inMemory() const {
  std::vector<ImConversationPtr> list;
  for (const auto& [chatter, conversation] : memory_) list.push_back(conversation);
  return list;
}

// Lists the stored conversations that are not hidden. One already in memory is returned as it is,
// with its current count; the others are built from their records. Without `appendToMemory` those
// new objects stay detached, and the next call builds others.
std::vector<ImConversationPtr> ImLocalData::loadAll(bool appendToMemory) {
  std::vector<ImConversationPtr> list;
  for (const auto& record : store_->conversations()) {
    if (record.hidden) continue;
    auto found = memory_.find(record.chatter);
    ImConversationPtr conversation;
    if (found != memory_.end()) {
      conversation = found->second;
    } else {
      conversation = std::make_shared<ImConversation>();
      conversation->chatter = record.chatter;
      conversation->conversationType = record.type;
      conversation->unreadMessagesCount = record.unread;
      conversation->latestMessage = store_->latestMessage(record.chatter);
      if (conversation->latestMessage) {
        auto live = live_.find(conversation->latestMessage->messageId);
        if (live != live_.end()) conversation->latestMessage = live->second;
      }
      if (appendToMemory) memory_[record.chatter] = conversation;
    }
    list.push_back(conversation);
  }
  if (appendToMemory) loaded_ = true;
  return list;
}

// Creates the object on first use and keeps it in memory, but writes nothing to the store. A
// stored type overrides `type`, and a hidden record is used like any other.
ImConversationPtr ImLocalData::conversationFor(const std::string& chatter, int type) {
  auto found = memory_.find(chatter);
  if (found != memory_.end()) return found->second;
  auto conversation = std::make_shared<ImConversation>();
  conversation->chatter = chatter;
  conversation->conversationType = type;
  if (auto record = store_->conversation(chatter)) {
    conversation->conversationType = record->type;
    conversation->unreadMessagesCount = record->unread;
  }
  conversation->latestMessage = store_->latestMessage(chatter);
  memory_[chatter] = conversation;
  return conversation;
}

void ImLocalData::removeConversation(const std::string& chatter, bool deleteMessages, bool fromMemory) {
  auto record = store_->conversation(chatter);
  if (record) {
    // The record stays, hidden and with no unread messages, so the chat leaves loadAll() until a
    // later save() clears the flag. The object in memory goes only with `fromMemory`.
    record->hidden = true;
    record->unread = 0;
    store_->putConversation(*record);
  }
  if (deleteMessages) store_->removeMessagesOf(chatter);
  if (fromMemory) memory_.erase(chatter);
}

bool ImLocalData::markAllRead(const ImConversationPtr& conversation) {
  if (!conversation) return false;
  const bool hadUnread = conversation->unreadMessagesCount > 0;
  conversation->unreadMessagesCount = 0;
  // Written only when the stored record changes: opening a read conversation writes nothing.
  const auto record = store_->conversation(conversation->chatter);
  // A hidden record is written as well, because save() makes it visible again. A conversation
  // without a record is not written.
  if (record && (record->unread != 0 || record->hidden || record->type != conversation->conversationType)) save(conversation);
  return hadUnread;
}

std::vector<ImMessagePtr> ImLocalData::load(const ImConversationPtr& conversation, size_t limit, int64_t before) {
  if (!conversation) return {};
  auto messages = store_->messagesBefore(conversation->chatter, limit, before);
  for (auto& message : messages) {
    auto live = live_.find(message->messageId);
    // Swaps the store's copy for the live object, so a message still being sent shows its state
    // changes in a loaded list.
    if (live != live_.end()) message = live->second;
  }
  return messages;
}

bool ImLocalData::remove(const ImConversationPtr& conversation, const ImMessagePtr& message) {
  // The store decides: if it has no such message, the objects in memory stay untouched.
  if (!conversation || !message || !store_->removeMessage(message->messageId)) return false;
  live_.erase(message->messageId);
  // Compared by id, since the latest message and the argument may be different objects for the
  // same row. The newest remaining message then takes its place.
  if (conversation->latestMessage && conversation->latestMessage->messageId == message->messageId) {
    conversation->latestMessage = store_->latestMessage(conversation->chatter);
  }
  return true;
}

}  // namespace qkl
