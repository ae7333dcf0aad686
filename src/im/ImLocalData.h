#ifndef QKL_IM_IMLOCALDATA_H_
#define QKL_IM_IMLOCALDATA_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "im/ImStore.h"
#include "im/ImTypes.h"

namespace qkl {

// The conversations and messages of the signed-in IM user as every ImClient keeps them: the
// conversation objects handed out (one per chatter), the live message objects of messages still
// being sent (so events carry the object a send returned), over the user's ImStore.
// Main thread only.
class ImLocalData {
 public:
  // REQUIRES: store != nullptr.
  explicit ImLocalData(std::shared_ptr<ImStore> store);

  ImStore& store() { return *store_; }

  // Stores a message of the user (not counted as unread) and makes it its conversation's latest.
  void addOutgoing(const ImMessagePtr& message);
  // Stores a received message; false (nothing changes) when its id is already stored. Unless
  // `read`, it counts as unread in its conversation.
  bool addIncoming(const ImMessagePtr& message, bool read = false);
  // Writes a message's changed state or paths.
  void update(const ImMessagePtr& message);

  // The live object of a stored message (the one handed out), or one read from the store.
  ImMessagePtr message(const std::string& messageId);
  void forget(const std::string& messageId) { live_.erase(messageId); }

  std::vector<ImConversationPtr> inMemory() const;
  std::vector<ImConversationPtr> loadAll(bool appendToMemory);
  ImConversationPtr conversationFor(const std::string& chatter, int type);
  void removeConversation(const std::string& chatter, bool deleteMessages, bool fromMemory);
  // True when the conversation had unread messages.
  bool markAllRead(const ImConversationPtr& conversation);
  std::vector<ImMessagePtr> load(const ImConversationPtr& conversation, size_t limit, int64_t before);
  bool remove(const ImConversationPtr& conversation, const ImMessagePtr& message);

 private:
  ImConversationPtr conversationOf(const ImMessagePtr& message);
  void save(const ImConversationPtr& conversation, bool hidden = false);

  std::shared_ptr<ImStore> store_;
  std::map<std::string, ImConversationPtr> memory_;  // the conversations handed out, by chatter
  bool loaded_ = false;                               // memory_ holds every stored conversation
  std::map<std::string, ImMessagePtr> live_;
};

}  // namespace qkl

#endif  // QKL_IM_IMLOCALDATA_H_
