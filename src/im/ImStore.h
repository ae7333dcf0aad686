#ifndef QKL_IM_IMSTORE_H_
#define QKL_IM_IMSTORE_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "im/ImTypes.h"

class OrderedStore;

namespace qkl {

// The chat's own database of one IM user: messages, conversations with their unread counts, the
// outbox of messages not yet acknowledged and the server archive positions. Messages are keyed by
// (chatter, time, sequence), so a conversation's N messages before a time are one seek and a
// short walk, and its latest message is one seek. A message id is kept once.
//
// Stored values are JSON; an entry that does not decode is skipped (logged), never fatal.
// Not thread-safe: one owner (the client's main thread).
class ImStore {
 public:
  struct ConversationRecord {
    std::string chatter;
    int type = kImChat;
    long unread = 0;
    bool hidden = false;  // removed from the list; its messages kept
  };

  // REQUIRES: store != nullptr.
  explicit ImStore(std::shared_ptr<OrderedStore> store);

  // Adds a message. False (nothing written) when its id is already stored.
  bool insertMessage(const ImMessage& message);
  // Rewrites a stored message (delivery state, paths). False when its id is not stored.
  bool updateMessage(const ImMessage& message);
  bool removeMessage(const std::string& messageId);
  bool containsMessage(const std::string& messageId) const;
  ImMessagePtr messageWithId(const std::string& messageId) const;
  // Up to `limit` messages of `chatter` older than `beforeTimestamp` (ms), oldest first.
  std::vector<ImMessagePtr> messagesBefore(const std::string& chatter, size_t limit, int64_t beforeTimestamp) const;
  ImMessagePtr latestMessage(const std::string& chatter) const;
  void removeMessagesOf(const std::string& chatter);

  std::vector<ConversationRecord> conversations() const;
  std::optional<ConversationRecord> conversation(const std::string& chatter) const;
  void putConversation(const ConversationRecord& record);

  // Message ids waiting for the server's acknowledgement, oldest first.
  std::vector<std::string> outbox() const;
  void addToOutbox(const std::string& messageId);
  void removeFromOutbox(const std::string& messageId);

  // Pictures whose upload has begun and not yet ended. One still listed when the store is opened
  // again was cut short by the program's end.
  std::vector<std::string> uploads() const;
  void addUpload(const std::string& messageId);
  void removeUpload(const std::string& messageId);

  // The last archive id read from the archive of `archive` (the account or a room); empty when none.
  std::string archivePosition(const std::string& archive) const;
  void setArchivePosition(const std::string& archive, const std::string& id);

  // Gathers the writes of the message, conversation and outbox calls made while it lives (the
  // puts, then the removals) into one atomic write made at its end. Reads in between see the
  // store without them. Not nested.
  class Batch {
   public:
    explicit Batch(ImStore& store);
    ~Batch();
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;

   private:
    ImStore& store_;
  };

  static std::string encode(const ImMessage& message);
  static ImMessagePtr decode(const std::string& bytes);

 private:
  std::string messageKey(const ImMessage& message, uint64_t sequence) const;
  uint64_t nextSequence();
  // Writes now, or at the end of the batch under way.
  bool write(std::vector<std::pair<std::string, std::string>> puts, std::vector<std::string> removals = {});

  std::shared_ptr<OrderedStore> store_;
  uint64_t sequence_ = 0;
  bool batching_ = false;
  std::vector<std::pair<std::string, std::string>> pendingPuts_;
  std::vector<std::string> pendingRemovals_;
};

}  // namespace qkl

#endif  // QKL_IM_IMSTORE_H_
